/*
 * Creates an empty Students table through an inline function, so several sources can include it;
 * calling it twice on one database fails, since CREATE TABLE does not replace an existing table.
 */
#pragma once

#include "core/globaldata.h"
#include "platform/jet/connection.h"

// The Students table the details form reads, made on the program's connection.
inline void CreateStudentsTableForDetailsForm()
{
    Global::DbConnection().execute(
        "CREATE TABLE Students (StudentID INT PRIMARY KEY, [First Name] NVARCHAR(50), [Last "
        "Name] NVARCHAR(50), [Date of Birth] DATE, [Parents Name] NVARCHAR(50), Address "
        "NVARCHAR(50), City NVARCHAR(50), State NVARCHAR(50), Postcode NVARCHAR(5), [Home "
        "Phone] NVARCHAR(50), [Work Phone] NVARCHAR(50), [Mobile Phone] NVARCHAR(50), [Email "
        "Address] NVARCHAR(50), Notes NVARCHAR(255), Gender NVARCHAR(10))");
}
