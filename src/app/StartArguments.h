// The window program's command line. --help and --version are answered
// before Qt starts, so they work without a display (the manual page is made
// from them at build time); what Qt leaves once it has taken its own options
// (-platform, -style, ...) names the pictures to open.
#pragma once

#include <QStringList>

#include <cstdio>

// Prints the help or the version when the arguments ask for it (before a
// "--") and returns the exit status; -1 when the program is to start.
int AnswerInfoOptions(int argc, char** argv, std::FILE* out);

// The picture to open at start from the arguments Qt left (the program's name
// first): the first path, or "" when none is given; after "--" every argument
// is a path. False, with `error` set, for an option the program does not know.
bool StartFileFromArguments(const QStringList& arguments, QString* file, QString* error);
