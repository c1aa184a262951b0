/*
 * Hashes, checks and stores user passwords. HashPassword writes a text of four fields joined by
 * "$": method, iterations, salt and key, the last two in Base64. PasswordMatches has parse read
 * such a text and derives the key again from the typed password; a text that parse refuses is
 * compared as it stands. CheckUserPasswordValue adds the step that replaces a password kept as
 * typed with its hash through StoreUserPassword.
 */
#include "passwords.h"

#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <exception>
#include <optional>

namespace Global {

namespace {

// Written as the first field and required by parse. If it changed, hashes already stored would no
// longer be recognised and would be compared as plain text.
const QString method = QStringLiteral("pbkdf2-sha256");
// Applies to new hashes only; the salt is stored with the key, so a salt of another length can
// still be read.
constexpr int saltBytes = 16;
constexpr int keyBytes = 32;

// PBKDF2 with HMAC-SHA256 (RFC 8018), the key one block long. Written here rather than
// taken from Qt Network, whose library and the ones it brings would load before main().
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    static_assert(keyBytes == 32, "one block of SHA-256");
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    // The length is given because the data begins with zero bytes, which would end an ordinary C
    // string at once.
    mac.addData("\0\0\0\1", 4); // the block's number
    QByteArray round = mac.result();
    QByteArray key = round;
    // The first round is already in the key, so counting starts at 1: three iterations run this
    // loop twice. Each round hashes the one before it and is XORed into the key.
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(round);
        round = mac.result();
        for (int b = 0; b < keyBytes; ++b)
            key[b] = char(key[b] ^ round[b]);
    }
    return key;
}

struct Parts
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<Parts> parse(const QString &stored)
{
    // Base64 text contains no "$", so a hash always splits into exactly four fields.
    const QStringList fields = stored.split(QLatin1Char('$'));
    if (fields.size() != 4 || fields[0] != method)
        return std::nullopt;
    Parts p;
    bool ok = false;
    p.iterations = fields[1].toInt(&ok);
    if (!ok || p.iterations < 1)
        return std::nullopt;
    // Decoding stops at an invalid character instead of skipping it, so a damaged field makes
    // parse refuse the whole text.
    const auto salt = QByteArray::fromBase64Encoding(fields[2].toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(fields[3].toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.isEmpty())
        return std::nullopt;
    p.salt = salt.decoded;
    p.key = key.decoded;
    return p;
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // A stored key that is not 32 bytes long never matches, because derive always gives 32.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString HashPassword(const QString &password, int iterations)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // Each call draws a new salt, so the same password gives a different text each time and two
    // hashes cannot be compared directly.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return method + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool IsPasswordHash(const QString &stored)
{
    return parse(stored).has_value();
}

bool PasswordMatches(const QVariant &stored, const QString &typed)
{
    // A Null stands for no password and matches only an empty entry.
    if (stored.isNull())
        return typed.isEmpty();
    const QString text = stored.toString();
    if (const auto p = parse(text))
        return sameBytes(derive(typed, p->salt, p->iterations), p->key);
    return text == typed;
}

bool CheckUserPasswordValue(const QString &userId, const QVariant &stored, const QString &typed)
{
    if (!PasswordMatches(stored, typed))
        return false;
    // A password kept as typed is replaced by its hash at its first good check; an
    // empty one stays empty (the default account has none).
    if (!stored.isNull() && !typed.isEmpty() && !IsPasswordHash(stored.toString())) {
        // The password has already matched, so a standard exception while storing the hash does
        // not refuse the user; the old text then stays and the next good check tries again.
        try {
            StoreUserPassword(userId, HashPassword(typed));
        } catch (const std::exception &) {
        }
    }
    return true;
}

bool StoreUserPassword(const QString &userId, const QVariant &storedForm)
{
    jet::Recordset rs(Global::DbConnection(),
                      Global::AdaptSql(QStringLiteral("SELECT UserID, [Password] FROM Users WHERE "
                                                      "UserID = ") +
                                       Global::SqlText(userId) + QStringLiteral(";")));
    bool written = false;
    for (; !rs.eof(); rs.moveNext()) {
        // The query may also return IDs that differ only in case; just the exact ones are changed.
        if (rs.value(0).toString() != userId)
            continue;
        // The value is written as given, without hashing, so the caller must pass it in its stored
        // form.
        rs.setValue(1, storedForm);
        rs.update();
        written = true;
    }
    return written;
}

} // namespace Global
