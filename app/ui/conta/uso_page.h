#pragma once

// The usage page ("Uso e limites"), opened from the tray.
//
// Not yet: the usage page is a title; nothing opens the account deletion dialog (its host is the
// profile page) nor the recovery page (the profile's security tab); the linked sign-ins card has
// no host.

#include <QWidget>

class UsoPage : public QWidget {
    Q_OBJECT
public:
    explicit UsoPage(QWidget* pai = nullptr);
};
