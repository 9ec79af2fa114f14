#pragma once

// New-chat suggestions the model makes with its "sugerir_novo_chat" tool, kept per
// conversation until the person opens or dismisses one.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

struct SugestaoDeChat {
    QString id;
    QString titulo;
    QString prompt;
    QString motivo;
    // Empty when none.
    QString projeto;
};

class SugestoesDeChat : public QObject {
    Q_OBJECT
public:
    static SugestoesDeChat& instance();

    QList<SugestaoDeChat> de(const QString& conversaId) const { return _porConversa.value(conversaId); }
    void adicionar(const QString& conversaId, SugestaoDeChat sugestao);
    // Removes it from every conversation's suggestions.
    void dispensar(const QString& id);

    // Test-only.
    void reiniciarParaTeste() { _porConversa.clear(); }

Q_SIGNALS:
    void mudou();

private:
    SugestoesDeChat() = default;
    QHash<QString, QList<SugestaoDeChat>> _porConversa;
};
