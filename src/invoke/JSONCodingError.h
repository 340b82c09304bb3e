#pragma once

#include <QString>
#include <stdexcept>

// A request body that could not be written as JSON, or a response body that is not JSON. The description
// names the position of the fault but never quotes the body, which may echo request data.
class JSONCodingError : public std::runtime_error {
public:
    explicit JSONCodingError(const QString& description) : std::runtime_error(description.toStdString()) {}
};
