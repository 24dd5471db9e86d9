// The program's own commands as a terminal reads them, for the texts that
// tell someone to run one.
#pragma once

#include <QString>
#include <QStringList>

// A word as a POSIX shell reads it back unchanged: as it is when it holds
// only letters, digits and "_ . / + - @ % = , :", else within single quotes
// (a quote inside written '\'').
QString shellWord(const QString &word);

// The program's own file: the running one, or for a developer tool, a
// test or a benchmark (whose messages name the program, not themselves)
// the program built beside it. Empty where no application runs or no
// program is found.
QString programFile();

// The command line that runs the program with the arguments given: its
// own file (nothing puts the program on the PATH), then the arguments,
// each a shell word. "brivane-vedureve" stands for the program where its
// file is not known.
QString programCommand(const QStringList &arguments);
