/*
 * Exercises password storage as one text, pbkdf2-sha256$iterations$salt$key, with salt and key in
 * Base64. HashPassword produces that text, IsPasswordHash recognises it, and PasswordMatches
 * either derives the key again from the stored fields or, for other values, compares the text as
 * it stands. The tests take a fresh hash, then texts assembled from known keys, then values that
 * are not hashes.
 */
#include "core/passwords.h"

#include <gtest/gtest.h>

TEST(Passwords, HashMatchesOnlyItsOwnPassword)
{
    const QString hash = Global::HashPassword(QStringLiteral("pa'ss word"), 1000);
    // The iteration count is written into the text, so a hash can be checked later without knowing
    // the count it was made with.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(Global::IsPasswordHash(hash));
    EXPECT_TRUE(Global::PasswordMatches(hash, QStringLiteral("pa'ss word")));
    // A shorter text, another case and a trailing space all fail, so the entry must not be trimmed
    // or folded before it is compared.
    for (const char *wrong : {"", "pa'ss", "Pa'ss word", "pa'ss word ", "pbkdf2-sha256"})
        EXPECT_FALSE(Global::PasswordMatches(hash, QString::fromLatin1(wrong))) << wrong;
    EXPECT_NE(Global::HashPassword(QStringLiteral("same"), 1000),
              Global::HashPassword(QStringLiteral("same"), 1000))
        << "each hash has its own salt";
}

// The text form is the standard derivation: published test vectors of PBKDF2-HMAC-SHA256
// (RFC 7914, the key's first 32 bytes) match.
TEST(Passwords, ReadsTheStandardDerivation)
{
    const struct
    {
        const char *password, *salt;
        int iterations;
        const char *key;
    } vectors[] = {
        {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
    };
    for (const auto &v : vectors) {
        SCOPED_TRACE(v.password);
        // The stored text is put together by hand, so HashPassword takes no part and an error
        // shared by both functions can't hide. The 64 hex digits become 32 bytes before they are
        // encoded.
        const QString stored = QStringLiteral("pbkdf2-sha256$%1$").arg(v.iterations) +
                               QString::fromLatin1(QByteArray(v.salt).toBase64()) +
                               QLatin1Char('$') +
                               QString::fromLatin1(QByteArray::fromHex(v.key).toBase64());
        EXPECT_TRUE(Global::PasswordMatches(stored, QString::fromLatin1(v.password)));
        EXPECT_FALSE(Global::PasswordMatches(stored, QString::fromLatin1(v.password) + '2'));
    }
}

// Values from files made before hashing: compared as typed; Null only with "".
TEST(Passwords, PlainAndMissingValues)
{
    struct Case
    {
        // A QVariant lets a case hold Null, written QVariant(), as well as an empty string.
        QVariant stored;
        const char *typed;
        bool matches;
    } cases[] = {
        {QStringLiteral("Secret"), "Secret", true},
        {QStringLiteral("Secret"), "secret", false},
        {QStringLiteral(""), "", true},
        {QVariant(), "", true},
        {QVariant(), "x", false},
        // Not a well-formed hash: only the same text matches.
        {QStringLiteral("pbkdf2-sha256$x$c2FsdA==$AA=="), "pbkdf2-sha256$x$c2FsdA==$AA==", true},
        {QStringLiteral("pbkdf2-sha256$0$c2FsdA==$AA=="), "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Global::PasswordMatches(c.stored, QString::fromLatin1(c.typed)), c.matches)
            << c.stored.toString().toStdString() << " / " << c.typed;
    // An iteration count of 0 disqualifies the text even though its other fields are well formed,
    // so it is compared as plain text.
    EXPECT_FALSE(Global::IsPasswordHash(QStringLiteral("pbkdf2-sha256$0$c2FsdA==$AA==")));
    EXPECT_FALSE(Global::IsPasswordHash(QStringLiteral("Secret")));
}
