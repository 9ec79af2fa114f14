#pragma once

// The conversations' live sessions: one per conversation with a live or recent turn, who is busy, the live
// answer and its tool views, the coalesced repaints and the ordered saves of a streamed message, stopping
// and the shutdown's drain.
//
// The service owns the session map; the turn engine fills a session while its turn runs and asks here for
// it. Everything else it reads or changes goes through AnfitriaoDasSessoes.
//
// Concurrency: everything runs on the interface thread. A session's saves run in order on its own chain
// (`filaDePersistencia`); a session leaves the map only once those saves have ended.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/base/json.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What SessoesDoTurno needs of its neighbours; the central state implements it.
class AnfitriaoDasSessoes {
public:
    virtual ~AnfitriaoDasSessoes() = default;

    // The id of the conversation open on screen; none when none is open.
    virtual std::optional<QString> conversaAbertaId() const = 0;
    // Some conversation's send queue is running.
    virtual bool filaAndando() const = 0;
    // Work outside the sessions still writes into the database (the post-answer jobs, a sync pass).
    virtual bool trabalhoPendenteForaDasSessoes() const = 0;
    // The conversation's long mission stops (the person interrupted it); never waited for.
    virtual void pararMissao(const QString& conversaId) = 0;
};

class SessoesDoTurno : public QObject {
    Q_OBJECT
public:
    explicit SessoesDoTurno(AnfitriaoDasSessoes& anfitriao, QObject* pai = nullptr);
    ~SessoesDoTurno() override;

    struct FerramentaNaResposta {
        qint64 aposTexto = 0;
        QString rotulo;
    };

    // Test-only: the conversation's session as given (none: it has none); every session forgotten without
    // cancelling it.
    void definirSessaoParaTeste(const QString& conversaId, std::shared_ptr<SessaoDeConversa> sessao) {
        if (sessao)
            _sessoes.insert(conversaId, std::move(sessao));
        else
            _sessoes.remove(conversaId);
    }
    void esquecerSessoesParaTeste() { _sessoes.clear(); }

    // -- the map.
    const QHash<QString, std::shared_ptr<SessaoDeConversa>>& sessoes() const { return _sessoes; }
    // The conversation's session, made when it has none.
    std::shared_ptr<SessaoDeConversa> sessaoDe(const QString& conversaId);
    // The session leaves the map (the conversation was deleted or moved); none when it had none.
    std::shared_ptr<SessaoDeConversa> tirarSessao(const QString& conversaId) {
        return _sessoes.take(conversaId);
    }
    // Every session is cancelled and forgotten (the local owner changed).
    void cancelarTodasAsSessoes();
    // The session leaves the map once its saves have ended, when it is still the conversation's and holds
    // nothing a reader could miss.
    QCoro::Task<> soltarSeDispensavel(std::shared_ptr<SessaoDeConversa> sessao);

    // -- live readings.
    bool conversaOcupada(const QString& conversaId) const;
    bool conversaGerando(const QString& conversaId) const;
    // The open conversation's turn streams and was not cancelled.
    bool streaming() const;
    // A turn or a send queue is busy somewhere.
    bool algoAndando() const;
    std::optional<Message> mensagemViva(const QString& conversaId) const;
    // The live answer while the session is busy.
    std::optional<Message> respostaVivaDe(const QString& conversaId) const;
    std::optional<QString> mensagemTransmitindoDe(const QString& conversaId) const;
    // The live message id of the open conversation's session.
    std::optional<QString> mensagemTransmitindoId() const;
    // The first conversation, in session creation order, with a live turn.
    std::optional<QString> conversaTransmitindoId() const;

    // -- the tool views of a live answer (turno/ferramentas_do_turno.cpp).
    QList<FerramentaNaResposta> ferramentasIntercaladas() const;
    QList<FerramentaNaResposta> ferramentasIntercaladasDe(const QString& conversaId) const;
    QStringList nomesDeFerramentasEmCursoDe(const QString& conversaId) const;
    // {"arquivo", "linhas"} of the file being written; none when nothing is.
    std::optional<Json> escrevendoAgora() const;
    std::optional<Json> escrevendoAgoraDe(const QString& conversaId) const;

    // -- repaint and saves.
    // One repaint of the live answer about 60 ms from now (respostaVivaMudou), however often asked.
    void agendarPintura(const std::shared_ptr<SessaoDeConversa>& sessao);
    // One queued save of the message as it is 250 ms from now, however often asked.
    void agendarPersistenciaParcial(const std::shared_ptr<SessaoDeConversa>& sessao,
                                    std::shared_ptr<Message> mensagem);
    void enfileirarPersistencia(const std::shared_ptr<SessaoDeConversa>& sessao, const Message& mensagem);
    // The final save, after the queued ones.
    QCoro::Task<> persistirMensagemAgora(std::shared_ptr<SessaoDeConversa> sessao, Message mensagem);
    // The session no longer shows a live answer: its repaint, live message and tool views are dropped.
    void encerrarEstadoVisual(const std::shared_ptr<SessaoDeConversa>& sessao);
    // At shutdown: timers cancelled, up to 10 s for live turns and the work outside the sessions, then every
    // session's queued saves awaited (also when the wait ran out).
    QCoro::Task<> drenarPersistenciaPendente();
    // The Markdown links to the given images leave the message's text parts.
    static void tirarMarkdownDaImagem(Message& mensagem, const QStringList& urls);

    // -- stopping (turno/parada.cpp).
    // Stops the open conversation's answer.
    void parar();
    void pararEm(const QString& conversaId, bool pararMissao = true);
    void encerrarFerramentasSemEsperar(const std::shared_ptr<SessaoDeConversa>& sessao);
    // Cancels a session without waiting: its tools, its pending end and its stream.
    void cancelarSessao(const std::shared_ptr<SessaoDeConversa>& sessao);
    void cancelarTemporizadoresDaSessao(const std::shared_ptr<SessaoDeConversa>& sessao);

Q_SIGNALS:
    // A session was stopped or the sessions were cancelled.
    void mudou();
    // The live answer of the conversation changed (its text, tools or status while it streams). Coalesced to
    // about one per 60 ms and not relayed to the root's mudou(): only what shows the live answer follows it.
    void respostaVivaMudou(QString conversaId);

private:
    AnfitriaoDasSessoes& _anfitriao;
    QHash<QString, std::shared_ptr<SessaoDeConversa>> _sessoes;

    std::shared_ptr<SessaoDeConversa> _sessaoAtual() const;
};
