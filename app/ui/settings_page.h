#pragma once

// The settings hub, opened on a section ("conta", …).

#include <QString>
#include <QWidget>

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(const QString& secao = QString(), QWidget* pai = nullptr);
    const QString& secao() const { return _secao; }

private:
    QString _secao;
};
