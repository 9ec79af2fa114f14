// The one loop that turns queued prompts into turns, for all conversations.

#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/registros/ids.h"
#include "core/tarefas/missao_longa.h"
#include "data/db.h"

#include <QPointer>

namespace {

// The requirement a prompt with a plan part must find on its shared item before this device may
// run it.
constexpr auto kPlanoSomenteLeitura = u"plan_readonly_v1";

bool temParteDePlano(const Message& m) {
    for (const ContentPart& p : m.parts)
        if (p.type() == u"plano" || p.type() == u"plano_aprovado" || p.type() == u"plano_fila") return true;
    return false;
}

// The item of the shared queue with the message's id, or none.
std::optional<Json> itemDe(const FilaRemota& fila, const QString& id) {
    for (const Json& item : fila.itens()) {
        const Json* v = json::campo(item, "id");
        if (v && json::formaDeTexto(*v) == id) return item;
    }
    return std::nullopt;
}

} // namespace

// Does nothing while a drain is running or the app is closing. Otherwise it starts one detached
// drain and leaves its end signal in _drenagem, where others can wait for it.
void FilaDeEnvio::agendarFila() {
    if (_anfitriao.encerrando() || _drenando) return;
    // Set here, synchronously, so two drains never run at once.
    _drenando = true;
    auto fim = std::make_shared<SinalDeFim>();
    _drenagem = fim;
    // The lambda captures nothing and takes what it needs as parameters. Those are copied into the
    // coroutine, while captures would die with the lambda object when this method returns.
    auto corrida = [](FilaDeEnvio* envio, std::shared_ptr<SinalDeFim> fim) -> QCoro::Task<> {
        // A destructor completes the signal, so whoever waits for the drain is released when it
        // fails as well as when it ends normally.
        struct AoSair {
            std::shared_ptr<SinalDeFim> fim;
            ~AoSair() { fim->completar(); }
        } aoSair{fim};
        co_await envio->drenar();
    };
    assincrono::soltar(corrida(this, fim), QStringLiteral("[fila] a drenagem falhou: "));
}

QCoro::Task<> FilaDeEnvio::drenar() {
    _drenando = true;
    // Runs on every way out, including an exception or a shutdown in mid-pass. Without it
    // _drenando would stay true and agendarFila would refuse all later drains. The service is
    // stopped only if nothing else is running.
    struct AoSair {
        FilaDeEnvio* envio;
        ~AoSair() {
            envio->_drenando = false;
            if (!envio->_anfitriao.algoAndando())
                assincrono::soltar(servicos::notificacoes().pararServico(),
                                   QStringLiteral("[notificacoes] não parei o serviço: "));
        }
    } aoSair{this};
    // Passes repeat while the last one started at least one turn. If A and B each start one in the
    // first pass and are then busy, the second starts none and the loop ends.
    bool iniciou = true;
    while (iniciou && !_anfitriao.encerrando()) {
        iniciou = false;
        // A copy: conversations that get a queue during the pass wait for the next one.
        const QList<QString> ids = _estado.locais.ordem;
        for (const QString& id : ids) {
            if (_anfitriao.encerrando()) co_return;
            const bool comecou = co_await _servirConversa(id);
            iniciou = iniciou || comecou;
        }
    }
}

// Starts at most one prompt, the head of this conversation's queue, and returns true only once its
// turn has been launched. The earlier false exits leave the prompt queued; the later ones put it
// back through desistir.
QCoro::Task<bool> FilaDeEnvio::_servirConversa(QString conversaId) {
    if (_estado.paradas.contains(conversaId)) co_return false;
    if (_anfitriao.conversaOcupada(conversaId)) co_return false;
    if (filaDe(conversaId).isEmpty()) {
        // Removing the empty entry here is possible because drenar walks a copy of the ids.
        _estado.locais.remove(conversaId);
        co_return false;
    }

    // Queues thrown away during a wait change this number. It is compared after the waits below,
    // so a prompt of the former queues does not start a turn under the new ones.
    const qint64 geracao = _estado.geracao;
    std::optional<Conversation> conversa = _anfitriao.conversaAberta();
    if (!conversa || conversa->id != conversaId) {
        auto lida = co_await servicos::db().getConversation(conversaId);
        conversa = std::move(lida);
    }
    if (geracao != _estado.geracao || !conversa) co_return false;
    // Checked again: the session may have been claimed while the conversation was read.
    if (_anfitriao.conversaOcupada(conversaId) || _estado.paradas.contains(conversaId) ||
        filaDe(conversaId).isEmpty())
        co_return false;

    // Applies to code conversations in the foreground. When the long-task policy is active and
    // allows no new cycle, the prompt simply stays at the head of the queue for a later drain.
    if (_anfitriao.modoCodigoDe(*conversa) && !conversa->segundoPlano) {
        const PoliticaTarefasLongas politica = _anfitriao.politicaTarefasLongas();
        if (politica.ativas && !servicos::missoesLongas().podeIniciarCiclo(conversaId, politica))
            co_return false;
    }

    const Message candidato = filaDe(conversaId).first();

    std::shared_ptr<FilaRemota> compartilhada = _estado.compartilhadas.value(conversaId);
    std::optional<Json> item;
    // A shared queue counts only if it holds this very prompt. Otherwise the pointer is dropped: a
    // linked conversation then waits, while an unlinked one goes on and runs the prompt as a local
    // one.
    if (compartilhada) {
        item = itemDe(*compartilhada, candidato.id);
        if (!item) compartilhada.reset();
    }
    if (compartilhada || _estado.vinculadas.contains(conversaId)) {
        if (!compartilhada) co_return false;
        if (!compartilhada->executor() || !compartilhada->pronta) co_return false;
        QStringList requisitosDoItem;
        try {
            requisitosDoItem = FilaRemota::requisitosDoItem(*item);
        } catch (const json::ErroDeFormato&) {
            // Not supported here: the item stays where it is, for another device.
            co_return false;
        }
        const QStringList requisitos = temParteDePlano(candidato)
                                           ? QStringList{QString::fromUtf16(kPlanoSomenteLeitura)}
                                           : QStringList{};
        // Any requirement on either side needs an exact match: the last applied state must equal
        // the current revision and outbox size, and the item must list what the prompt needs. The
        // default {-1, -1} cannot match, as a size is never negative. An item with requirements
        // whose prompt has no plan part is left alone.
        if (!requisitos.isEmpty() || !requisitosDoItem.isEmpty()) {
            const AplicacaoDaFila aplicada = _estado.aplicadas.value(conversaId, {-1, -1});
            const AplicacaoDaFila atual{compartilhada->revisao(), compartilhada->caixaDeSaida.size()};
            if (!(aplicada == atual) || requisitos.isEmpty() || !compartilhada->suportaRequisitos(requisitos))
                co_return false;
            for (const QString& r : requisitos)
                if (!requisitosDoItem.contains(r)) co_return false;
        }
        bool tomou = false;
        // An error while claiming the item counts as not claimed. The prompt has not left the
        // local queue yet, so nothing needs undoing.
        try {
            tomou = co_await compartilhada->tomarVez(candidato.id);
        } catch (...) {
            tomou = false;
        }
        if (!tomou || compartilhada->descartada || geracao != _estado.geracao) co_return false;
        _estado.tomadasEm.insert(candidato.id, app_state::nowMs());
        _estado.ultimoPulso.insert(candidato.id, relogio::agoraMs());
    }

    // From here on only the turn owns the message.
    if (_estado.locais.contains(conversaId)) {
        _estado.locais[conversaId].removeIf([&](const Message& m) { return m.id == candidato.id; });
    }

    // A prompt that left the queue and is then dropped below is never lost: it goes back
    // to the head of the queue, and a row already marked sent is stored "queued" again.
    // After an owner change only the row is restored; the new owner's queues stay theirs.
    auto voltarAFila = [this, conversaId, candidato]() {
        QList<Message>& fila = _estado.locais[conversaId];
        if (std::none_of(fila.begin(), fila.end(), [&](const Message& m) { return m.id == candidato.id; }))
            fila.prepend(candidato);
    };
    auto regravarNaFila = [candidato]() {
        Message m = candidato;
        m.status = QString::fromLatin1(models::statusNaFila);
        m.updatedAt = app_state::nowMs();
        assincrono::soltar(servicos::db().upsertMessage(m),
                           QStringLiteral("[fila] não devolvi o pedido à fila: "));
    };
    // Undoes the departure from the queue at any later step. jaGravado tells whether the row was
    // already written as concluded and must be stored as queued again.
    auto desistir = [&](bool jaGravado) {
        const bool mesmoDono = geracao == _estado.geracao;
        if (jaGravado) regravarNaFila();
        if (!mesmoDono) return;
        voltarAFila();
        _anfitriao.substituirMensagemAberta(candidato);
    };
    auto mudouAFila = [&] {
        return geracao != _estado.geracao || (compartilhada && compartilhada->descartada);
    };

    QList<Message> outras;
    try {
        // The open conversation's messages are already in memory; a closed one is read from
        // storage. They serve only to date the prompt.
        if (_aberta(conversaId)) {
            outras = _anfitriao.mensagensAbertas();
        } else {
            auto lidas = co_await servicos::db().listMessages(conversaId);
            outras = std::move(lidas);
        }
    } catch (...) {
        // The prompt goes back before the exception travels on; it ends this drain, and the next
        // one finds the prompt at the head again.
        desistir(false);
        throw;
    }
    outras.removeIf([&](const Message& m) { return m.id == candidato.id; });
    if (mudouAFila()) {
        desistir(false);
        co_return false;
    }

    // The prompt gets a new date as it leaves the queue. If it was queued at 100 and an answer
    // arrived at 200, it moves to at least 201 and stands after that answer.
    Message enviado = candidato;
    enviado.status = QString::fromLatin1(models::statusConcluida);
    enviado.createdAt = instanteDepoisDe(outras);
    enviado.updatedAt = app_state::nowMs();
    try {
        co_await servicos::db().upsertMessageRow(enviado.toRow());
    } catch (...) {
        desistir(false);
        throw;
    }
    _anfitriao.substituirMensagemAberta(enviado);
    if (mudouAFila()) {
        desistir(true);
        co_return false;
    }
    try {
        co_await _anfitriao.tituloProvisorio(*conversa, enviado.text());
    } catch (...) {
        desistir(true);
        throw;
    }
    if (mudouAFila()) {
        desistir(true);
        co_return false;
    }
    Q_EMIT mudou();
    // The turn is not awaited, so the drain can go on to other conversations while this one is
    // answered. A shared item runs through the shared queue's own path, a local one through
    // _gerarEArquivar.
    if (compartilhada)
        assincrono::soltar(FilasDePrompts::executarItemCompartilhado(*conversa, enviado, compartilhada),
                           QStringLiteral("[fila] o item compartilhado falhou: "));
    else
        assincrono::soltar(_gerarEArquivar(*conversa, enviado), QStringLiteral("[geracao] o turno falhou: "));
    co_return true;
}

// An empty list gives 0 as the newest date, so the result is then the current time.
qint64 FilaDeEnvio::instanteDepoisDe(const QList<Message>& mensagens) {
    qint64 maior = 0;
    for (const Message& m : mensagens)
        maior = std::max(maior, m.createdAt);
    return instanteDepoisDe(maior);
}

// Keeps dates strictly rising when the clock lags: for a newest date of 5000, a clock at 4990
// gives 5001 and a clock at 6000 gives 6000.
qint64 FilaDeEnvio::instanteDepoisDe(qint64 maisNova) {
    return std::max(maisNova + 1, app_state::nowMs());
}

// Puts back a prompt whose turn could not start yet. The row is stored as queued before the queue
// is touched, so the prompt survives even if the queues change during the write.
QCoro::Task<> FilaDeEnvio::reenfileirarAguardandoVaga(Conversation conversa, Message mensagem) {
    mensagem.status = QString::fromLatin1(models::statusNaFila);
    mensagem.updatedAt = app_state::nowMs();
    const qint64 geracao = _estado.geracao;
    co_await servicos::db().upsertMessage(mensagem);
    // The queues were disposed while the row was stored (another account, a reset): they are
    // not this prompt's any more. Its row, "queued", brings it back when its conversation opens.
    if (geracao != _estado.geracao) co_return;
    QList<Message>& fila = _estado.locais[conversa.id];
    const bool jaEsta =
        std::any_of(fila.begin(), fila.end(), [&](const Message& m) { return m.id == mensagem.id; });
    // Put at the head so it runs before prompts queued after it; the id check keeps a prompt
    // already waiting from being queued twice.
    if (!jaEsta) fila.prepend(mensagem);
    _anfitriao.acrescentarMensagemAberta(mensagem);
    co_await arquivarLocalmente(conversa);
    Q_EMIT mudou();
}
