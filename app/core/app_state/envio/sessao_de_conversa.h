#pragma once

// The live state of one conversation's turn. One session per conversation id, made on
// first use and reused by the turns that follow while it holds something; one left with
// nothing a reader could miss (`dispensavel`) is let go after its turn and made again by
// the next. Shared ownership, so a turn that is still closing keeps its session alive
// after the conversation was deleted or the owner changed (it then sees that the session
// is no longer the one in AppState::sessoes). A conversation is busy while `gerando` or
// `finalizando` is set.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/registros/conteudo_crescente.h"
#include "core/registros/models.h"
#include "core/registros/trabalho_na_lista.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AreaIsoladaDeTarefa;

// Operations of one session that must run one after another, in call order. A failed
// operation does not stop the ones chained after it.
class CadeiaDeOperacoes {
public:
    using Operacao = std::function<QCoro::Task<>()>;
    // Runs `op` after everything chained before it; the returned task ends with it
    // and passes its failure on.
    QCoro::Task<> encadear(Operacao op);
    // Resumes when everything chained so far has ended (failures ignored).
    QCoro::Task<> aguardar();
    // Nothing chained is still to end.
    bool ociosa() const { return !_cauda || _cauda->completado(); }

private:
    // The end of the last operation chained so far.
    std::shared_ptr<SinalDeFim> _cauda;
};

struct MidiaGerada {
    bool sensivel = false;
    QString url;
};

struct OrigemDaMidia {
    bool modelo3d = false;
    QString origem;
};

struct FerramentaIntercalada {
    qint64 aposTexto = 0;
    QString ferramenta;
    QString id;
    QString rotulo;
};

class SessaoDeConversa {
public:
    explicit SessaoDeConversa(QString conversaId) : conversaId(std::move(conversaId)) {}

    const QString conversaId;
    // Creation order among the sessions of the process (first is lowest).
    quint64 ordem = 0;

    bool gerando = false;
    TrabalhoNaLista trabalhoNaLista = TrabalhoNaLista::parado;
    bool finalizando = false;
    std::optional<QString> mensagemId;
    bool cancelada = false;
    std::shared_ptr<AssinaturaDeFluxo> assinatura;
    std::shared_ptr<SinalDeFim> fimDaResposta;
    std::function<QCoro::Task<>()> encerrarFerramentas;
    // Which route installed `encerrarFerramentas` (an identity, never dereferenced): a
    // route that ends clears only its own.
    const void* rotaDoEncerramento = nullptr;
    std::unique_ptr<relogio::Temporizador> paint;
    std::unique_ptr<relogio::Temporizador> persistencia;
    CadeiaDeOperacoes filaDePersistencia;
    // The content columns the partial saves of the answer made, for the next one to go on from.
    std::shared_ptr<ConteudoCrescente> conteudoSalvo;
    QStringList ferramentasEmCurso;
    QList<MidiaGerada> midiasGeradas;
    QHash<QString, OrigemDaMidia> origemDasMidias;
    QList<FerramentaIntercalada> ferramentasIntercaladas;
    std::optional<Json> escrevendoAgora;
    std::optional<Message> respostaViva;
    // While an answer streams, its pieces only extend the public text; the turn's text,
    // the message parts and `respostaViva` catch up when something reads them (a repaint,
    // a save, a tool, another event). Sharing the growing text with them on every piece
    // would copy the whole text each time.
    std::function<void()> sincronizarViva;
    void sincronizar() {
        if (sincronizarViva) sincronizarViva();
    }
    bool cortada = false;
    int rodadas = 0;
    std::optional<qint64> custoCentavos;
    std::shared_ptr<AreaIsoladaDeTarefa> areaIsolada;
    CadeiaDeOperacoes inspecaoDaArea;

    bool ocupada() const { return gerando || finalizando; }
    // Idle and holding nothing that differs from a new session's: no save or inspection
    // pending, no failure or stop the list and the mirror still read, no live answer.
    bool dispensavel() const;
    // Stops and forgets both timers.
    void cancelarTemporizadores();
};
