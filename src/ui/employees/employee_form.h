// The employee form: name, position, contact, monthly salary, start date
// and profile photo, on a dialog sheet. It adds an employee or changes the
// one it was given through the page's model, and ends with true after a
// successful save.
#pragma once

#include "employees/employees_model.h"

#include <QCoroTask>

#include <functional>

class QWidget;

// Shows the form; chooseImage gives the chosen picture's path (empty when
// none was chosen).
QCoro::Task<bool> runEmployeeForm(QWidget *parent, EmployeesModel &model, std::optional<Employee> employee,
                                  std::function<QString()> chooseImage);
