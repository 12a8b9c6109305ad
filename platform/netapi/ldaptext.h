#pragma once
// The forms in which names and passwords travel to an LDAP server: a value inside a search
// filter, a value inside a DN, and the domain's password attribute.
#include <QString>

#include <string>

// A filter assertion value with "*", "(", ")", "\" and NUL escaped (UTF-8).
std::string ldapFilterValue(const QString &value);
// An RDN attribute value with the special characters of a DN escaped (UTF-8).
std::string ldapDnValue(const QString &value);
// The unicodePwd value of a password: the password in double quotes, in UTF-16LE.
std::string unicodePwdValue(const QString &password);
