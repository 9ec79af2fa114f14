#pragma once

// The detached messages window's only way to the main process: hands each window command to
// the main process's messages-window server over loopback HTTP (POST, then polling its result)
// and asks it for pulses. Once a command is accepted for sending it always ends in a response
// frame, never in a failure: time-outs, broken connections and malformed answers become
// responses whose state and code say what is known of the outcome ("incerta" when it may have
// run). When the main process can no longer be trusted to answer (a command that cannot be
// posted, a failed pulse, a "revogada" answer) the client closes itself for good.
//
// Everything runs on the window's interface thread, and nothing waits there: every exchange is
// asynchronous and bounded by 5 s.

#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

class ClienteJanelaMensagens : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 trocaMs = 5'000;   // one HTTP exchange at most
    static constexpr int pendentesMaximos = 8; // commands handed over and not yet answered
    static constexpr qint64 pausaEntreConsultasMs = 500;
    // The pause before an exchange whose connection the server closed before the request was
    // written goes again on a new one (it does while the exchange has time).
    static constexpr qint64 pausaSemEnvioMs = 100;

    explicit ClienteJanelaMensagens(ConfiguracaoJanelaMensagens configuracao, QObject* pai = nullptr);
    // Closes the client; commands still in flight end as after fechar().
    ~ClienteJanelaMensagens() override;

    // Hands a command over; commands are sent one at a time, in the order handed over. Fails
    // at once, before anything is sent, only when the request cannot be built
    // (ErroProtocoloJanelaMensagens "protocolo" for arguments against the command's rules,
    // "sequencia" for an impossible number) or its frame passes 262,144 bytes ("tamanho").
    // Closed, with 8 pending or with every number used: answered at once, with no traffic,
    // "rejeitada" with "clienteFechado" or "filaCheia".
    QCoro::Task<RespostaJanelaMensagens> executar(ComandoJanelaMensagens comando, const Json& argumentos);

    // True when the main process answers the pulse route with {"valida": true, "revisao": n}.
    // A pulse that fails to get an answer closes the client.
    QCoro::Task<bool> pulso();

    // At once and for good; again does nothing. Exchanges in flight are abandoned.
    void fechar();
    bool fechado() const;

    int pendentes() const;
    qint64 ultimaSeq() const;
    const ConfiguracaoJanelaMensagens& configuracao() const;

    struct Estado;

Q_SIGNALS:
    // The client closed (by fechar() or by itself); emitted once.
    void fechou();

private:
    std::shared_ptr<Estado> _estado;
};
