// The automatic summary of a conversation: a few "• " topics its own model writes from its
// finished prompts and answers, one run at a time per conversation.

#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"

#include "core/base/depuracao.h"
#include "core/base/sincronia_coalescida.h"
#include "data/db.h"
#include "data/store.h"
#include "llm/cerebro.h"

#include <QPointer>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool conta(const Message& m) {
    if (m.role != u"user" && m.role != u"assistant") return false;
    if (m.status == QLatin1String(models::statusStreaming) || m.status == QLatin1String(models::statusNaFila))
        return false;
    return !m.text().trimmed().isEmpty();
}

// The topics read only the transcript's end: the messages that count are taken from the end
// back until they hold that much, and the rest of a long conversation is not copied.
QList<Message> ultimasQueContam(const QList<Message>& todas, const QString& id) {
    constexpr qsizetype kTranscricao = TituloAutomatico::kTranscricaoDosTopicos;
    constexpr qsizetype kPorMensagem = TituloAutomatico::kTopicosPorMensagem;
    QList<Message> r;
    qsizetype tamanho = 0;
    for (auto it = todas.crbegin(); it != todas.crend() && tamanho < kTranscricao; ++it)
        if (it->conversationId == id && conta(*it)) {
            r << *it;
            tamanho += std::min(it->text().size(), kPorMensagem) + 1;
        }
    std::reverse(r.begin(), r.end());
    return r;
}

// The run of a list already gone.
QCoro::Task<> semResumo() {
    co_return;
}

} // namespace

// Deleting the conversation drops its runner: a run of a dropped runner writes nothing.
bool ListaDeConversas::_resumoAinda(const QString& id,
                                    const std::weak_ptr<SincroniaCoalescida>& propria) const {
    const auto atual = _sincroniasDeResumo.value(id);
    return atual && atual == propria.lock();
}

QCoro::Task<> ListaDeConversas::_resumir(QString id, std::weak_ptr<SincroniaCoalescida> propria) {
    if (!_resumoAinda(id, propria)) co_return;
    const QPointer<ListaDeConversas> viva = this;
    _resumosEmCurso.insert(id);
    Q_EMIT mudou();
    try {
        const auto conversa = co_await servicos::db().getConversation(id);
        if (!viva) co_return;
        const auto perfil =
            conversa && !conversa->segundoPlano ? _anfitriao.provedorDaConversa(conversa) : std::nullopt;
        if (perfil) {
            const QList<Message> todas = co_await servicos::db().listMessages(id);
            if (!viva) co_return;
            const QList<Message> mensagens = ultimasQueContam(todas, id);
            if (mensagens.size() >= 2) {
                const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
                if (!viva) co_return;
                const QString modelo = conversa->model.isEmpty() ? perfil->model : conversa->model;
                auto pedido =
                    TituloAutomatico::emTopicos(servicos::cerebro(), chave, mensagens, modelo, *perfil);
                const QString resumo = (co_await std::move(pedido)).trimmed();
                if (!viva) co_return;
                if (!resumo.isEmpty() && _resumoAinda(id, propria)) {
                    _resumos.insert(id, resumo);
                    Store& s = servicos::store();
                    if (s.preferenciasCarregadas()) co_await s.setResumosConversas(_resumos);
                    if (!viva) co_return;
                }
            }
        }
    } catch (...) {
        depuracao::escrever(u"[resumo-automatico] "_s + id + u": "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
    if (!viva) co_return;
    if (_resumoAinda(id, propria)) _resumosEmCurso.remove(id);
    Q_EMIT mudou();
}

QCoro::Task<> ListaDeConversas::atualizarResumoAutomatico(QString id, bool forcar) {
    id = id.trimmed();
    if (id.isEmpty()) co_return;
    if (!forcar && !_resumos.value(id).isEmpty()) co_return;
    std::shared_ptr<SincroniaCoalescida>& vaga = _sincroniasDeResumo[id];
    if (!vaga) vaga = std::make_shared<SincroniaCoalescida>();
    // Held here: deleting the conversation may drop the map's copy during the run.
    const std::shared_ptr<SincroniaCoalescida> sincronia = vaga;
    const QPointer<ListaDeConversas> viva = this;
    const std::weak_ptr<SincroniaCoalescida> propria = sincronia;
    SincroniaCoalescida::Trabalho trabalho = [viva, id, propria]() -> QCoro::Task<> {
        return viva ? viva->_resumir(id, propria) : semResumo();
    };
    std::exception_ptr falha;
    try {
        co_await sincronia->executar(std::move(trabalho));
    } catch (...) {
        falha = std::current_exception();
    }
    // Kept only while it runs: the next request makes another.
    if (viva && !sincronia->emCurso() && viva->_sincroniasDeResumo.value(id) == sincronia)
        viva->_sincroniasDeResumo.remove(id);
    if (falha) std::rethrow_exception(falha);
}

QString ListaDeConversas::resumoDaConversa(const QString& id) const {
    return _resumos.value(id.trimmed());
}

bool ListaDeConversas::resumoEmCurso(const QString& id) const {
    return _resumosEmCurso.contains(id.trimmed());
}

void ListaDeConversas::restaurarResumos() {
    const MapaDeTextos salvos = servicos::store().resumosConversas();
    _resumos.clear();
    for (auto it = salvos.begin(); it != salvos.end(); ++it)
        _resumos.insert(it.key(), it.value());
}
