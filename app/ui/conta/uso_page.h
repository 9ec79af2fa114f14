#pragma once

// The usage page ("Uso e limites"), opened from the tray.

#include <QWidget>

class UsoPage : public QWidget {
    Q_OBJECT
public:
    explicit UsoPage(QWidget* pai = nullptr);
};
