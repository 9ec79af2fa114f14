#pragma once

// New-chat suggestions the model makes with its "sugerir_novo_chat" tool, kept in memory
// per conversation (at most three, oldest first) until the person opens or dismisses one.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

struct SugestaoDeChat {
    // "sug-" and the microseconds at creation.
    QString id;
    // The conversation where the model suggested it.
    QString conversaId;
    QString titulo;
    QString prompt;
    QString motivo;
    // Empty when none.
    QString projeto;
};

class SugestoesDeChat : public QObject {
    Q_OBJECT
public:
    static constexpr int kPorConversa = 3;

    // The program's are the root's (servicos::sugestoesDeChat()): the tool bodies reach them
    // through their host, the chat screens through their constructor.
    SugestoesDeChat() = default;

    QList<SugestaoDeChat> de(const QString& conversaId) const { return _porConversa.value(conversaId); }
    // Stores it in its conversation: a suggestion with the same title (ignoring case and
    // surrounding blanks) is replaced in place, else it is appended and the oldest leave
    // beyond three. Returns the stored suggestion.
    SugestaoDeChat registrar(SugestaoDeChat sugestao);
    // Removes it from every conversation's suggestions.
    void dispensar(const QString& id);

Q_SIGNALS:
    void mudou();

private:
    QHash<QString, QList<SugestaoDeChat>> _porConversa;
};
