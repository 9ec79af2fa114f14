#pragma once

// The central observable state object. So far it holds only what the desktop shell
// reads: the theme mode, whether a provider is configured, the signed-in account (none
// yet), the count of conversations with work running, the tray refresh and the
// shutdown. Screens listen to `mudou`.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class AppState : public QObject {
    Q_OBJECT
public:
    static AppState& instance();

    // "light", "dark" or "system" (preference "theme").
    QString temaModo() const;
    // At least one provider profile exists.
    bool configured() const;
    // An account is signed in.
    bool contaConectada() const { return false; }
    // Conversations with a live turn or a running prompt queue.
    int quantidadeConversasComTrabalhoAtivo() const { return _trabalhoAtivo; }

    // Starts a new chat.
    void novoChat();
    // Unless forced, does nothing within 120 s of its last run; else hands the tray its lines.
    QCoro::Task<> atualizarBandeja(bool forcar);
    // Shuts the central state down.
    QCoro::Task<> encerrar();
    bool encerrando() const { return _encerrando; }

    // Re-reads the preferences it mirrors (once the settings store is open) and notifies
    // when anything changed.
    void recarregar();

    // Test-only.
    void _definirTrabalhoAtivoParaTeste(int quantidade);
    void _reiniciarParaTeste();

Q_SIGNALS:
    void mudou();

private:
    AppState();
    bool _encerrando = false;
    int _trabalhoAtivo = 0;
    qint64 _ultimaBandejaMs = -1;
    QString _tema = QStringLiteral("system");
    bool _configurado = false;
};
