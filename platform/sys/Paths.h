#pragma once
// Folders of the program and of the user, and moving folders and files.

#include <QString>

namespace tsys {

// Folder of the executable, with a trailing "/". SetProgramDir replaces it (tests); an empty text
// restores the executable's folder.
QString ProgramDir();
void SetProgramDir(const QString& dir);

// The folder of the databases: ProgramDir() + "Daten/", unless SetDataDir replaced it (tools that run
// the program on data of their own); an empty text restores the default. With a trailing "/".
QString DataDir();
void SetDataDir(const QString& dir);

// The user's documents folder, without a trailing separator: $TARVION_DOCUMENTS_DIR when set, else the
// desktop's documents folder (the home folder when there is none).
QString DocumentsDir();

// Moves a folder with all its content to `to` (which must not exist) and removes the old folder; a move
// across file systems copies and then removes. False when nothing or not everything could be moved.
bool MoveFolder(const QString& from, const QString& to);
// Moves a file to `to` (which must not exist).
bool MoveFile(const QString& from, const QString& to);

} // namespace tsys
