#pragma once
#include <QString>

// The program's own version record: the standard values and the three of our own.
struct VersionRecord {
    QString productName;
    QString companyName;
    QString legalCopyright;
    int major = 0;
    int minor = 0;
    int release = 0;
    int build = 0;
    QString productPage;
    QString companySite;
    QString companyMail;
};

const VersionRecord &programVersion();

// Makes the resources of the program (bitmaps, icons) available; call once at start.
void initProgramResources();
