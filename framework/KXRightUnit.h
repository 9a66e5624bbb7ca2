#pragma once
// The user's rights on one program of the rights catalogue (SYS_COMPOSE_TABLE groups,
// SYS_PROGRAM_TABLE programs, SYS_RIGHT_TABLE rows per user). Knows no widgets.
#include <QString>

struct TRightSet {
    bool Add = false;
    bool Edit = false;
    bool Delete = false;
    bool Browse = false;
    bool Print = false;
    bool Verify = false;
    bool Currency = false;
    bool Found = false; // the user has a rights row for the program
};

// Index of a right column of SYS_RIGHT_TABLE, in the order of TRightSet.
enum TRightIndex { riAdd, riEdit, riDelete, riBrowse, riPrint, riVerify, riCurrency, riCount };

// Column name for a right index; empty outside 0..riCount-1.
QString RightColumnName(int index);

// Reads the rights of userId on (groupName, programName) into rights. A group or program missing
// from the catalogue, or an engine error, shows its message and leaves no right (false).
// Without a rights row the answer is true with every flag false and Found false.
bool ReadRights(const QString &databaseName, const QString &groupName, const QString &programName,
                const QString &userId, TRightSet &rights);

// One right of a user by catalogue ids: the stored text, or "否" when missing or empty.
QString ReadRight(const QString &databaseName, const QString &userId, const QString &groupId,
                  const QString &programId, int index);
// Stores one right, creating the user's row when it has none (its other rights stay empty).
// False when the ids or the index are not valid or the statement failed.
bool WriteRight(const QString &databaseName, const QString &userId, const QString &groupId,
                const QString &programId, int index, const QString &value);
