#pragma once

// The settings hub, opened on a section ("conta", …).

#include <QString>
#include <QWidget>

struct Preset;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(const QString& secao = QString(), QWidget* pai = nullptr);
    const QString& secao() const { return _secao; }

    // The preset last chosen in the provider picker, kept for the provider page that follows.
    const Preset* presetEscolhido() const { return _presetEscolhido; }

Q_SIGNALS:
    void provedorEscolhido(const QString& presetId);

private:
    QString _secao;
    const Preset* _presetEscolhido = nullptr;
};
