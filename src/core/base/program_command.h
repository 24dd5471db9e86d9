// The program's own commands as a terminal reads them, for the texts that
// tell someone to run one.
#pragma once

#include <QString>
#include <QStringList>

// A word as a POSIX shell reads it back unchanged: as it is when it holds
// only letters, digits and "_ . / + - @ % = , :", else within single quotes
// (a quote inside written '\'').
QString shellWord(const QString &word);

// The command line that runs this program with the arguments given: the
// running program's own file (nothing puts the program on the PATH), then
// the arguments, each a shell word. "brivane-vedureve" stands for the
// program where no application runs.
QString programCommand(const QStringList &arguments);
