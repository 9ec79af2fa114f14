#pragma once

// This computer's side of folder sharing on the local network: while one folder is shared,
// it answers discovery datagrams, pairs a device that presents the six-digit code shown on
// the sharing panel, and serves the routes through which that device lists, searches,
// reads, writes, moves and removes files inside the folder, asks for its metrics and reads
// a snapshot of the long tasks that run there.
//
// Everything travels over TLS with this computer's own certificate (identidade_tls.h),
// which a device pins at pairing. Pairing never sends the code: both sides run the
// code exchange (pasta_rede::TrocaDeCodigo) bound to that certificate, and only a device
// that proves it used the same code gets the key. The code lives a few minutes, serves one
// pairing, and after three exchanges without a pairing it is replaced and pairing pauses,
// each pause twice the last; the key stays, so nobody can cut off the paired devices by
// guessing.
//
// Every route but "/parear" needs the bearer key handed out at pairing; every path goes
// through the fence of the shared folder (nucleo::Cerca), resolved beneath it when it is
// opened: a link that leads out, a FIFO, a device or a name with control characters is
// refused. Request bodies are capped from their head before they are read: a few KiB for
// pairing and for anyone without the key. Every touch of the disk (reads, writes and their
// fsync, listings, searches) runs on a worker (nucleo::executar); the interface thread only
// routes. Plain reads stream the file; the reference reads of a mention re-check real paths
// and caps within 5 seconds.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/pasta_rede/identidade_tls.h"
#include "core/pasta_rede/procura.h"
#include "core/registros/objetos_do_processo.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/rede/servidor_http.h"
#include <QUdpSocket>

namespace nucleo {
class Cerca;
}

// A milestone of a long mission and the mission as the paired long-task page reads it.
struct MarcoDaMissaoNaPasta {
    qint64 em = 0;
    qint64 ciclo = 0;
    bool checkpoint = false;
};
struct MissaoNaPasta {
    QString estado; // the state's name
    qint64 ciclo = 0;
    qint64 concluidas = 0;
    qint64 total = 0;
    qint64 custoCentavos = 0;
    QList<MarcoDaMissaoNaPasta> marcos; // oldest first
};

class MissoesLongas;

// What the share reads of this process for its task snapshot: the settings store (the task
// owner and whether metrics are shared), the task registry, the tasks' samples and the long
// missions, asked at each read.
class AnfitriaoDaPasta : public virtual StoreDoProcesso {
public:
    virtual Tarefas& tarefas() = 0;
    virtual RecursosTarefaLonga& recursosDasTarefas() = 0;
    virtual MissoesLongas& missoesLongas() = 0;
};

// What the task snapshot reads of this process; `padrao` reads the host's task, mission and
// sample registries and its preferences, tests hand in their own.
struct FonteDasTarefasDaPasta {
    std::function<QString()> donoDasTarefas;
    std::function<bool()> compartilharMetricas;
    // The current account's tasks, newest first.
    std::function<QList<Tarefa>()> tarefasDaConta;
    // A task's samples of the last 30 minutes, oldest first.
    std::function<QList<AmostraRecursosTarefa>(const Tarefa&)> amostras;
    std::function<bool(const QString&)> conversaVisivel;
    std::function<std::optional<MissaoNaPasta>(const QString&)> missaoDaConversa;

    static FonteDasTarefasDaPasta padrao(AnfitriaoDaPasta& anfitriao);
};

class ServidorDePasta : public QObject {
    Q_OBJECT
public:
    // The program's share is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp) and handed down; screens take it from
    // servicos.h.
    explicit ServidorDePasta(AnfitriaoDaPasta& anfitriao);

    // Where the two sockets listen. The defaults are every IPv4 interface and the fixed
    // discovery port; tests listen on loopback and a port of their own.
    struct Opcoes {
        QHostAddress enderecoHttp = QHostAddress(QHostAddress::AnyIPv4);
        QHostAddress enderecoProcura = QHostAddress(QHostAddress::AnyIPv4);
        quint16 portaDaProcura = pasta_rede::kPortaDaProcura;
        // The host name the answers carry; empty: the system's.
        QString aparelho;
        // The TLS identity presented; none: this device's own (made on the first share).
        std::optional<pasta_rede::IdentidadeTls> identidade;
    };
    void definirOpcoes(Opcoes opcoes) { _opcoes = std::move(opcoes); }
    void definirFonte(FonteDasTarefasDaPasta fonte) { _fonte = std::move(fonte); }
    // Back to the host's own source (after a test's).
    void restaurarFontePadrao() { _fonte = FonteDasTarefasDaPasta::padrao(_anfitriao); }

    // Shares a local folder (a running share ends first) and answers the new code. Throws
    // ErroDePasta "Essa pasta não existe mais aqui." when the folder is gone.
    QCoro::Task<QString> ligar(QString pasta);
    QCoro::Task<> desligar();

    // The HTTP port; 0 while off.
    int porta() const;
    // The discovery port actually bound; 0 when none.
    int portaDaProcura() const;
    const QString& codigo() const { return _codigo; }
    const QString& raiz() const { return _raiz; }
    QString aparelho() const;
    // The SHA-256 of the certificate presented (what a paired device pins); empty while off.
    QByteArray impressao() const;
    // Counts every start, stop and new code.
    int estado() const { return _estado; }

    // The body caps: pairing and requests without the key, and a paired device's write.
    inline static constexpr qint64 kCorpoDoPareamento = 4 * 1024;
    inline static constexpr qint64 kCorpoDaGravacao = 512LL * 1024 * 1024;
    // A code serves one pairing within this long; then a new one is drawn.
    inline static constexpr qint64 kValidadeDoCodigoMs = 5 * 60'000;
    // After the third exchange without a pairing replaces the code, pairing answers 429
    // unchecked for this long, twice as long after each further replacement up to the
    // maximum, and back to the first after a pairing: three guesses per pause.
    inline static constexpr qint64 kPausaDoPareamentoMs = 3'000;
    inline static constexpr qint64 kPausaMaximaDoPareamentoMs = 5 * 60'000;
    // Exchanges begun and not yet confirmed: at most this many at once, each for this long.
    inline static constexpr int kTrocasAbertas = 4;
    inline static constexpr qint64 kPrazoDaTrocaMs = 30'000;
    // The reference caps and budget.
    inline static constexpr int kItensDaReferencia = 400;
    inline static constexpr qint64 kBytesDaReferencia = 409'600;
    inline static constexpr qint64 kPrazoDaReferenciaMs = 5'000;
    // The search's cap on found files and on entries looked at.
    inline static constexpr int kTetoDaBusca = 5'000;
    inline static constexpr int kEntradasDaBusca = 200'000;

    // Test-only: the key in force (as a device would have it after pairing).
    const QString& chaveParaTeste() const { return _chave; }

Q_SIGNALS:
    void mudou();

private:
    void _novoCodigo();
    // Draws a new code when the one in force has run out.
    void _renovarSeVenceu();
    void _mudou();
    void _abrirProcura();
    void _aoDatagrama();
    bool _autorizado(const servidor_http::PedidoAoServidorHttp& pedido) const;
    QCoro::Task<> _atender(servidor_http::PedidoAoServidorHttp pedido,
                           QPointer<servidor_http::RespostaDoServidorHttp> resposta);
    QCoro::Task<> _rota(const servidor_http::PedidoAoServidorHttp& pedido,
                        QPointer<servidor_http::RespostaDoServidorHttp> resposta);
    void _parear(const servidor_http::PedidoAoServidorHttp& pedido,
                 servidor_http::RespostaDoServidorHttp* resposta);
    QCoro::Task<> _ler(std::shared_ptr<const nucleo::Cerca> cerca, QString relativo,
                       QPointer<servidor_http::RespostaDoServidorHttp> resposta);

public:
    // Reference variants (also reached by tests without HTTP). Throw json::ErroDeFormato
    // "reference_outside_project", "reference_too_large" or "reference_changed", or
    // "reference_timeout" past the 5-second budget.
    QCoro::Task<Json> listarReferenciaLimitadaParaTeste(QString pasta, QString raizDaReferencia, int n);
    QCoro::Task<QByteArray> lerReferenciaLimitadaParaTeste(QString arquivo, QString raizDaReferencia,
                                                           qint64 n);
    // {"metricsEnabled": false, "tasks": []} unless the person allowed it and the account and
    // the share stay the same; never fails.
    QCoro::Task<Json> recursosDasTarefasParaTeste();

private:
    AnfitriaoDaPasta& _anfitriao;
    Opcoes _opcoes;
    FonteDasTarefasDaPasta _fonte;
    std::unique_ptr<servidor_http::ServidorHttp> _servidorHttp;
    std::unique_ptr<QUdpSocket> _udp;
    QString _raiz;
    // The fence of the shared folder, opened when the share starts; workers share it.
    std::shared_ptr<const nucleo::Cerca> _cerca;
    QString _codigo;
    qint64 _codigoVenceEm = 0;
    relogio::Temporizador _vencimentoDoCodigo;
    QString _chave;
    std::optional<pasta_rede::IdentidadeTls> _identidade;
    struct TrocaAberta;
    QHash<QString, std::shared_ptr<TrocaAberta>> _trocas;
    QString _donoDasTarefas;
    qint64 _tentativasErradas = 0;
    // Until when pairing pauses (ms since the epoch on the system clock), and the next pause.
    qint64 _pausaAte = 0;
    qint64 _proximaPausaMs = kPausaDoPareamentoMs;
    int _estado = 0;
};
