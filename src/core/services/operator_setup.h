// The first run of an embedded installation: its first sign-up creates the
// operator's own enterprise (enterprise mode) and records its id as the
// operator enterprise setting; every later sign-up, and every sign-up on the
// cloud, creates a partner enterprise.
#pragma once

#include <QCoroTask>

struct Backends;

class OperatorSetup {
public:
    explicit OperatorSetup(Backends &backends) : m_backends(backends) {}

    // True when a sign-up now would create the operator's enterprise: the
    // embedded default, no operator enterprise in the settings and no
    // enterprise stored yet. Raises when the database cannot be read.
    QCoro::Task<bool> signUpCreatesOperator();

    // Records the new operator enterprise in the settings (the user's
    // settings file and the settings of this run). False when the file
    // could not be written; the run keeps the id all the same.
    bool recordOperatorEnterprise(const QString &enterpriseId);

private:
    Backends &m_backends;
};
