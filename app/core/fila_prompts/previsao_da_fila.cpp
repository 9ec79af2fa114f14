/*
 * Estimates how long queued prompts of a conversation still need, from the durations of earlier
 * prompts. Finished replies become samples, kept per task owner in the store and reloaded when the
 * owner changes; the estimator compares a prompt with samples of the same model, mode and length
 * band. On the executor the remaining time of the running prompt and of those queued before the
 * target are added up, then published encrypted through the shared queue. A following device
 * computes nothing itself and reads those published values. Both paths meet in the shared queue
 * state, whose generation and owner are checked again where a coroutine resumes after listing
 * messages.
 */
#include "core/fila_prompts/previsao_da_fila.h"

#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/permissoes/executor_channel.h"
#include "core/tarefas/missao_longa.h"
#include "data/db.h"

#include <algorithm>
#include <cmath>

using FilasDePrompts::estadoDasFilas;
using FilasDePrompts::vizinhos;

namespace {

// Format mark written into each saved sample; reading refuses an entry with another mark.
constexpr auto kProveniencia = "prompt/v1";
// Floor for the remaining time, so a prompt that outlasts its estimate never shows zero or a
// negative time.
constexpr qint64 kMargemMinimaMs = 5'000;
// Published estimates expire at this age. It is longer than the publishing interval below, so a
// value can wait for its renewal without vanishing from following devices.
constexpr qint64 kValidadeDaPublicadaMs = 45'000;
constexpr qint64 kAdiantamentoAceitoMs = 5'000;
constexpr qint64 kIntervaloDePublicacaoMs = 15'000;
constexpr double kAlfa = 0.25;
constexpr double kFatorMaximo = 3.0;

// A missing field and one that is not a string both give an empty string, so callers can compare
// the result without a type check.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// The ids of the shared queue's items in the given state, in queue order.
QStringList idsNoEstado(const FilaRemota& fila, const QString& estado) {
    QStringList ids;
    for (const Json& item : fila.itens())
        if (textoDe(item, "state") == estado) {
            const Json* id = json::campo(item, "id");
            if (id) ids << json::formaDeTexto(*id);
        }
    return ids;
}

bool missaoEmCurso(EstadoMissaoLonga e) {
    return e == EstadoMissaoLonga::ativa || e == EstadoMissaoLonga::aguardandoTarefa ||
           e == EstadoMissaoLonga::aguardandoRede || e == EstadoMissaoLonga::aguardandoSsh;
}

QString contaNormalizada(const QString& conta) {
    return conta.trimmed().toLower();
}

} // namespace

// ---- Samples

Json AmostraDeDuracao::toJson() const {
    return Json{{"proveniencia", kProveniencia}, {"modelo", json::js(modelo)}, {"modo", json::js(modo)},
                {"caracteres", caracteres},      {"ferramentas", ferramentas}, {"duracao_ms", duracaoMs}};
}

// Throws json::ErroDeFormato on the first missing or mistyped field; the history loader catches
// this per entry, so one bad sample does not cost the others.
AmostraDeDuracao AmostraDeDuracao::fromJson(const Json& objeto) {
    const Json* p = json::campo(objeto, "proveniencia");
    if (!p || !p->is_string() || p->get<std::string>() != kProveniencia)
        throw json::ErroDeFormato("Amostra sem proveniência de prompt inteiro");
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(objeto, chave);
        if (!v || !v->is_string())
            throw json::ErroDeFormato(std::string("Amostra com ") + chave + " inválido");
        return json::qs(*v);
    };
    auto inteiro = [&](const char* chave) {
        const Json* v = json::campo(objeto, chave);
        if (!v || !v->is_number_integer())
            throw json::ErroDeFormato(std::string("Amostra com ") + chave + " inválido");
        return v->get<qint64>();
    };
    AmostraDeDuracao a;
    a.modelo = texto("modelo");
    a.modo = texto("modo");
    a.caracteres = inteiro("caracteres");
    a.ferramentas = inteiro("ferramentas");
    a.duracaoMs = inteiro("duracao_ms");
    return a;
}

// ---- The estimator

int EstimadorDaFila::faixa(qint64 caracteres) {
    // Lower bounds belong to the upper band: 499 characters give band 0, 500 give 1 and 4,000 give
    // 2.
    if (caracteres < 500) return 0;
    if (caracteres < 4'000) return 1;
    return 2;
}

// Samples outside the accepted ranges are dropped silently. The list stays in order of arrival and
// loses its oldest entries first, which the smoothing in estimar relies on to weigh recent runs
// more.
void EstimadorDaFila::registrar(const AmostraDeDuracao& amostra) {
    if (amostra.duracaoMs <= 0 || amostra.duracaoMs > kDuracaoMaximaMs || amostra.caracteres < 0 ||
        amostra.ferramentas < 0)
        return;
    _amostras.append(amostra);
    while (_amostras.size() > kMaximoDeAmostras)
        _amostras.removeFirst();
}

// Takes the larger of a smoothed duration and the 75th percentile, stretches it for unusual tool
// use and subtracts the elapsed time. With samples of 10,000, 20,000 and 30,000 ms, smoothing
// gives 12,500 and then 16,875, the percentile is 30,000, and so a fresh prompt without tools gets
// 30,000 ms.
PrevisaoDaFila EstimadorDaFila::estimar(qint64 caracteres, const QString& modelo, const QString& modo,
                                        qint64 ferramentas, qint64 decorridoMs) const {
    const int banda = faixa(caracteres);
    QList<const AmostraDeDuracao*> comparaveis;
    // Once the run has used a tool, samples without tools no longer compare. With a count of 0
    // both kinds are accepted, since a waiting prompt may still turn out either way.
    for (const AmostraDeDuracao& a : _amostras)
        if (a.modelo == modelo && a.modo == modo && faixa(a.caracteres) == banda &&
            (ferramentas <= 0 || a.ferramentas > 0))
            comparaveis.append(&a);
    const int n = int(comparaveis.size());
    // Below three comparable samples the remaining time of 0 means "unknown", not "done"; callers
    // must test the sample count first.
    if (n < 3) return PrevisaoDaFila{0, n};

    double suavizada = double(comparaveis.first()->duracaoMs);
    for (int i = 1; i < n; ++i)
        suavizada = kAlfa * double(comparaveis[i]->duracaoMs) + (1 - kAlfa) * suavizada;
    QList<qint64> duracoes;
    double somaDeAcoes = 0;
    for (const AmostraDeDuracao* a : comparaveis) {
        duracoes.append(a->duracaoMs);
        somaDeAcoes += double(a->ferramentas);
    }
    std::sort(duracoes.begin(), duracoes.end());
    // Nearest-rank percentile on the sorted list: four samples give ceil(3) - 1 = 2, the third
    // shortest. As n is at least 3 here, the index stays within the list.
    const qint64 percentil = duracoes[int(std::ceil(0.75 * n)) - 1];
    qint64 base = std::max(qint64(std::ceil(suavizada)), percentil);
    const double media = somaDeAcoes / n;
    // Scales by how far the run exceeds the average number of tools, at most threefold: with an
    // average of 4, 10 tools multiply the base by 2.5 and 20 tools by 3. Fewer tools than average
    // never shorten it, and the test on the average prevents a division by zero.
    if (ferramentas > media && media > 0)
        base = qint64(std::ceil(double(base) * std::min(double(ferramentas) / media, kFatorMaximo)));
    const qint64 decorrido = std::max<qint64>(0, decorridoMs);
    // The margin grows with an overdue run: a base of 30,000 ms after 40,000 ms elapsed would
    // leave -10,000, but a quarter of 40,000 keeps 10,000 on display.
    const qint64 margem =
        std::max(kMargemMinimaMs, qint64(std::ceil(0.25 * double(std::max(base, decorrido)))));
    return PrevisaoDaFila{std::max(base - decorrido, margem), n};
}

// ---- A shared item's measure

MedidaDoPromptDaFila::MedidaDoPromptDaFila(QSet<QString> ids, qint64 caracteres_, QString dono_,
                                           qint64 geracao_, QString itemId_, QString modelo_, QString modo_)
    : itemId(std::move(itemId_)), dono(std::move(dono_)), geracao(geracao_), modelo(std::move(modelo_)),
      modo(std::move(modo_)), caracteres(caracteres_), idsNoInicio(std::move(ids)),
      _inicioMs(relogio::agoraMs()) {}

// Messages present when the measure began are ignored, so that earlier replies do not count as
// work of this item. For each new reply the highest count seen is kept: observing 2, 5 and then 4
// actions leaves 5, and repeated calls for one reply add nothing.
void MedidaDoPromptDaFila::observar(const Message& mensagem) {
    if (mensagem.role != u"assistant" || idsNoInicio.contains(mensagem.id)) return;
    const qint64 acoes = mensagem.acoes.size();
    for (auto& [id, maior] : acoesPorResposta)
        if (id == mensagem.id) {
            maior = std::max(maior, acoes);
            return;
        }
    acoesPorResposta.append({mensagem.id, acoes});
}

qint64 MedidaDoPromptDaFila::ferramentas() const {
    qint64 soma = 0;
    for (const auto& [id, n] : acoesPorResposta)
        soma += n;
    return soma;
}

// Held at zero in case the wall clock was set back after the start.
qint64 MedidaDoPromptDaFila::decorridoMs() const {
    return std::max<qint64>(0, relogio::agoraMs() - _inicioMs);
}

// ---- Published estimates

namespace previsao {

// Walks the queue in order up to the wanted item and gives up if any item on the way lacks a
// usable estimate, because the wait for the target includes the work ahead of it. An id that is
// not in the list also yields none.
std::optional<PrevisaoDaFila> previsaoPublicadaDaFila(qint64 agoraMs, const QString& itemId,
                                                      const QStringList& ids,
                                                      const QHash<QString, Json>& publicadas) {
    std::optional<qint64> anterior;
    for (const QString& id : ids) {
        const auto it = publicadas.constFind(id);
        if (it == publicadas.cend() || !it->is_object()) return std::nullopt;
        const Json& p = *it;
        const Json* indisponivel = json::campo(p, "eta_unavailable");
        if (indisponivel && indisponivel->is_boolean() && indisponivel->get<bool>()) return std::nullopt;
        const Json* eta = json::campo(p, "eta_ms");
        const Json* em = json::campo(p, "estimated_at");
        if (!eta || !eta->is_number_integer() || !em || !em->is_number_integer()) return std::nullopt;
        const qint64 etaMs = eta->get<qint64>();
        const qint64 estimadoEm = em->get<qint64>();
        // Allows the publisher's clock to run up to 5 s ahead. Times must not go backwards along
        // the queue, as the executor publishes from front to back; a later item with an older
        // estimate was computed before the one ahead of it was renewed.
        if (etaMs < 0 || estimadoEm - agoraMs > kAdiantamentoAceitoMs ||
            agoraMs - estimadoEm >= kValidadeDaPublicadaMs || (anterior && estimadoEm < *anterior))
            return std::nullopt;
        if (id == itemId)
            return PrevisaoDaFila{
                // The age is taken off, so 60,000 ms published 20 s ago becomes 40,000. A time
                // stamped in the future counts as age 0. The 3 is the minimum sample count that
                // the estimates here require, not a count sent by the executor.
                std::max(kMargemMinimaMs, etaMs - std::max<qint64>(0, agoraMs - estimadoEm)), 3};
        anterior = estimadoEm;
    }
    return std::nullopt;
}

} // namespace previsao

// ---- The queue state's estimates

namespace FilasDePrompts {

// Running ids without a stored message are left out, so the result can be shorter than the number
// of running items.
QList<Message> itensRodandoNaFila(const QString& conversaId) {
    QList<Message> lista;
    const auto fila = filaCompartilhadaDe(conversaId);
    if (!fila) return lista;
    const auto& mensagens = estadoDasFilas().mensagensDosItens;
    for (const QString& id : idsNoEstado(*fila, QStringLiteral("running")))
        if (const auto it = mensagens.constFind(id); it != mensagens.cend()) lista.append(*it);
    return lista;
}

// Loads once per owner and does nothing before the preferences are available, so a later call can
// still load them.
void carregarHistoricoDaFila() {
    EstadoFilasPrompts& f = estadoDasFilas();
    Store& s = vizinhos().store();
    if (!s.preferenciasCarregadas()) return;
    const QString dono = s.chaveDoDonoDasTarefas();
    if (f.donoDoHistorico == dono) return;
    f.estimador.limpar();
    // Set before parsing, so an unreadable history leaves the estimator empty for this owner
    // instead of being parsed again on every call. The clearing above keeps samples of one owner
    // from shaping the estimates of another.
    f.donoDoHistorico = dono;
    const auto lido = json::tentarLer(s.historicoFilaPrompts());
    if (!lido || !lido->is_array()) return;
    for (const Json& elemento : *lido) {
        if (!elemento.is_object()) continue;
        try {
            f.estimador.registrar(AmostraDeDuracao::fromJson(elemento));
        } catch (const std::exception&) {
            // Not a sample of this format: skipped.
        }
    }
}

QCoro::Task<> salvarAmostraDaFila(AmostraDeDuracao amostra) {
    // Must come before the new sample is registered: loading for a new owner clears the estimator,
    // and saving without the stored history would overwrite it with this sample alone.
    carregarHistoricoDaFila();
    EstadoFilasPrompts& f = estadoDasFilas();
    f.estimador.registrar(amostra);
    Json lista = Json::array();
    for (const AmostraDeDuracao& a : f.estimador.historico())
        lista.push_back(a.toJson());
    const QString texto = json::texto(lista);
    co_await vizinhos().store().salvarHistoricoFilaPrompts(texto);
}

// Turns a finished reply into a sample, unless a shared item is being measured under the same
// owner and generation; then the reply only adds its actions to that measure.
QCoro::Task<> registrarDuracaoDaFila(Conversation conversa, std::optional<Message> resposta, qint64 geracao) {
    if (geracao != estadoDasFilas().geracao || !resposta) co_return;
    Store& s = vizinhos().store();
    if (!s.preferenciasCarregadas()) co_return;
    // The conversation of another local account leaves no sample here.
    if (!conversa.conta.trimmed().isEmpty() &&
        contaNormalizada(conversa.conta) != contaNormalizada(s.contaLocal()))
        co_return;
    const QString dono = s.chaveDoDonoDasTarefas();
    if (const auto medida = estadoDasFilas().medidas.value(conversa.id);
        medida && medida->dono == dono && medida->geracao == geracao) {
        // A shared item's run: its executor records the sample when the item ends.
        medida->observar(*resposta);
        // Marking these replies keeps a later call, made once the measure is gone, from recording
        // them a second time.
        for (const auto& [id, n] : medida->acoesPorResposta)
            estadoDasFilas().medidos.insert(id);
        co_return;
    }
    if (resposta->status != QLatin1String(models::statusConcluida) || !resposta->duracaoMs) co_return;
    if (estadoDasFilas().medidos.contains(resposta->id)) co_return;
    // Marked before the wait below, so a second call for the same reply in the meantime stops at
    // the check above.
    estadoDasFilas().medidos.insert(resposta->id);

    const QList<Message> mensagens = co_await vizinhos().db().listMessages(conversa.id);
    // The host, the generation or the owner can change while the messages are being read; a sample
    // saved then would land in the wrong history.
    if (!temAnfitriao() || geracao != estadoDasFilas().geracao || dono != s.chaveDoDonoDasTarefas())
        co_return;
    const auto pedido = std::find_if(mensagens.cbegin(), mensagens.cend(), [&](const Message& m) {
        return resposta->parentId && m.id == *resposta->parentId;
    });
    if (pedido == mensagens.cend() || pedido->role != u"user") co_return;
    // A long mission begun between the prompt and its reply makes the duration unfit as a measure
    // of a plain prompt, so no sample is taken.
    if (const auto missao = vizinhos().missoesLongas().daConversa(conversa.id);
        missao && missao->iniciadaEm >= pedido->createdAt && missao->iniciadaEm <= resposta->createdAt)
        co_return;
    AmostraDeDuracao amostra;
    amostra.modelo = resposta->model.isEmpty() ? conversa.model : resposta->model;
    amostra.modo = FilasDePrompts::modoDaConversa(conversa);
    amostra.caracteres = pedido->text().size();
    amostra.ferramentas = resposta->acoes.size();
    amostra.duracaoMs = *resposta->duracaoMs;
    co_await salvarAmostraDaFila(amostra);
}

// Gives the time until the given item ends, or until the last queued one ends when no item is
// named. One part of the sum that cannot be estimated makes the whole answer none, rather than a
// total that is too low.
std::optional<PrevisaoDaFila> previsaoDaFila(const QString& conversaId,
                                             const std::optional<QString>& itemId) {
    const VizinhosDasFilas& estado = vizinhos();
    std::optional<Conversation> conversa = estado.conversaAberta();
    if (!conversa || conversa->id != conversaId) {
        conversa.reset();
        for (const Conversation& c : estado.conversasDaLista())
            if (c.id == conversaId) {
                conversa = c;
                break;
            }
    }
    const EstadoFilasPrompts& f = estadoDasFilas();
    if (!conversa || f.paradaDe(conversaId)) return std::nullopt;
    carregarHistoricoDaFila();
    const QList<Message> fila = f.filaDe(conversaId);
    const auto compartilhada = f.compartilhadas.value(conversaId);

    if (compartilhada && !compartilhada->executor()) {
        // A following device shows what the executor published.
        QString alvo;
        // Without a named item the target is the last prompt queued here, or else the first
        // running one.
        if (itemId) {
            alvo = *itemId;
        } else if (!fila.isEmpty()) {
            alvo = fila.last().id;
        } else {
            const QStringList rodando = idsNoEstado(*compartilhada, QStringLiteral("running"));
            if (rodando.isEmpty()) return std::nullopt;
            alvo = rodando.first();
        }
        // Running items go first, matching the order in which publicarPrevisoesDaFila stamps them;
        // the reader's check on times depends on it.
        const QStringList ids = idsNoEstado(*compartilhada, QStringLiteral("running")) +
                                idsNoEstado(*compartilhada, QStringLiteral("queued"));
        return previsao::previsaoPublicadaDaFila(relogio::agoraMs(), alvo, ids, f.itensAbertos);
    }

    const QString modelo = conversa->model;
    const QString modo = FilasDePrompts::modoDaConversa(*conversa);
    const std::optional<Message> viva = estado.respostaVivaDe(conversaId);
    const auto medida = f.medidas.value(conversaId);
    if (compartilhada) {
        const QString daMedida = medida ? medida->itemId : QString();
        // An item running or leased without being the measured one has an unknown elapsed time, so
        // no honest sum is possible.
        for (const QString& id : idsNoEstado(*compartilhada, QStringLiteral("running")))
            if (id != daMedida) return std::nullopt;
        for (auto it = compartilhada->leases.cbegin(); it != compartilhada->leases.cend(); ++it)
            if (it.key() != daMedida) return std::nullopt;
    }

    qint64 soma = 0;
    // Starts at the maximum and sinks to the smallest sample count among the parts, so the result
    // is only as well founded as its weakest part.
    int limiteDeAmostras = EstimadorDaFila::kMaximoDeAmostras;
    if (!medida) {
        if (const auto missao = vizinhos().missoesLongas().daConversa(conversaId);
            missao && missaoEmCurso(missao->estado))
            return std::nullopt;
        // A reply under way without a measure is estimated from its own prompt, which is looked up
        // among the open messages; hence the conversation must be the open one.
        if (viva && estado.conversaGerando(conversaId)) {
            if (!estado.estaAberta(conversaId) || !viva->parentId) return std::nullopt;
            const QList<Message> abertas = estado.mensagensAbertas();
            const auto pedido = std::find_if(abertas.cbegin(), abertas.cend(),
                                             [&](const Message& m) { return m.id == *viva->parentId; });
            if (pedido == abertas.cend() || pedido->role != u"user") return std::nullopt;
            const PrevisaoDaFila atual =
                f.estimador.estimar(pedido->text().size(), modelo, modo, viva->acoes.size(),
                                    relogio::agoraMs() - viva->createdAt);
            if (atual.amostras < 3) return std::nullopt;
            soma = atual.restanteMs;
            limiteDeAmostras = std::min(atual.amostras, limiteDeAmostras);
            if (itemId && *itemId == pedido->id) return PrevisaoDaFila{soma, limiteDeAmostras};
        }
    } else {
        // A measure taken under another owner or generation says nothing about the current queue.
        if (medida->dono != vizinhos().store().chaveDoDonoDasTarefas() || medida->geracao != f.geracao)
            return std::nullopt;
        // Brings the tool count up to the live reply before it is used in the estimate.
        if (viva) medida->observar(*viva);
        const PrevisaoDaFila atual = f.estimador.estimar(medida->caracteres, medida->modelo, medida->modo,
                                                         medida->ferramentas(), medida->decorridoMs());
        if (atual.amostras < 3) return std::nullopt;
        soma = atual.restanteMs;
        limiteDeAmostras = std::min(atual.amostras, limiteDeAmostras);
        if (itemId && *itemId == medida->itemId) return PrevisaoDaFila{soma, limiteDeAmostras};
    }

    // Nothing running and nothing waiting: there is no work to estimate.
    if (!medida && soma == 0 && limiteDeAmostras == EstimadorDaFila::kMaximoDeAmostras && fila.isEmpty())
        return std::nullopt;
    for (const Message& m : fila) {
        // The measured item is already in the sum; counting it again would add a full duration on
        // top of its remaining time.
        if (medida && m.id == medida->itemId) continue;
        const PrevisaoDaFila dela = f.estimador.estimar(m.text().size(), modelo, modo, 0, 0);
        if (dela.amostras < 3) return std::nullopt;
        soma += dela.restanteMs;
        limiteDeAmostras = std::min(dela.amostras, limiteDeAmostras);
        // Stops after adding the target itself: with 20 s left on the running prompt and 30 s and
        // 40 s queued, the first queued item gets 50 s and the second 90 s.
        if (itemId && *itemId == m.id) break;
    }
    return PrevisaoDaFila{soma, limiteDeAmostras};
}

// Publishes one estimate per operation, in queue order, and stops as soon as the queue moves for
// another reason. A ConflitoNaFila from operar is not caught here and reaches the caller.
QCoro::Task<> publicarPrevisoesDaFila(QString conversaId, std::shared_ptr<FilaRemota> fila) {
    EstadoFilasPrompts& f = estadoDasFilas();
    if (!fila || fila->descartada || !f.canais.contains(conversaId)) co_return;
    const CanalPareado canal = f.canais.value(conversaId);
    const QString segredo = f.chavesDeConteudo.value(canal.id);
    if (segredo.isEmpty()) co_return;
    // Revision that this run expects: each accepted estimate raises it by one, so three items
    // published from revision 7 end at 10.
    qint64 esperada = fila->revisao();
    const QString conversaDoRetrato = textoDe(fila->retrato, "conversation_id");

    QStringList ids;
    for (const Message& m : itensRodandoNaFila(conversaId))
        ids << m.id;
    for (const Message& m : estadoDasFilas().filaDe(conversaId))
        if (!ids.contains(m.id)) ids << m.id;

    for (const QString& id : ids) {
        if (!temAnfitriao() || fila->descartada || fila->revisao() != esperada) co_return;
        const std::optional<PrevisaoDaFila> agora = previsaoDaFila(conversaId, id);
        // The last known estimate of the item, from the same table that a following device reads.
        const Json ultima = f.itensAbertos.value(id, Json::object());
        const Json* etaAnterior = json::campo(ultima, "eta_ms");
        const qint64 agoraMs = relogio::agoraMs();
        if (!agora) {
            // A withdrawal goes at once, and only for an estimate published before.
            if (!etaAnterior || !etaAnterior->is_number_integer()) continue;
        } else if (const Json* em = json::campo(ultima, "estimated_at");
                   em && em->is_number_integer() && agoraMs - em->get<qint64>() < kIntervaloDePublicacaoMs) {
            continue;
        }
        Json publicada{{"domain", json::js(QString::fromUtf16(kDominioDoResultadoDaFila))},
                       {"conversation_id", json::js(conversaDoRetrato)},
                       {"item_id", json::js(id)}};
        if (agora)
            publicada["eta_ms"] = agora->restanteMs;
        else
            publicada["eta_unavailable"] = true;
        // The time goes into withdrawals as well. These carry no "eta_ms", so the next round finds
        // no earlier estimate and does not withdraw again.
        publicada["estimated_at"] = agoraMs;
        const CaixaSelada caixa =
            CanalExecutorCrypto::cifrar(publicada, QString::fromUtf16(kRotuloDaChaveDaFila) + segredo);
        const Json corpo{{"item_id", json::js(id)}, {"result", caixa.toJson()}};
        const QString acao = QStringLiteral("estimate");
        const std::optional<qint64> revisao = esperada;
        const Json resposta = co_await fila->operar(acao, corpo, revisao);
        if (!temAnfitriao() || fila->descartada) co_return;
        const Json* snapshot = json::campo(resposta, "snapshot");
        const Json* r = snapshot ? json::campo(*snapshot, "revision") : nullptr;
        // Both the reply and the local snapshot must stand exactly one revision further; any other
        // value means another change came in between and the remaining estimates rest on an
        // outdated queue.
        if (!r || !r->is_number_integer() || r->get<qint64>() != esperada + 1 ||
            fila->revisao() != esperada + 1)
            co_return;
        // Stored only after acceptance, so an estimate that failed to go out does not hold back
        // the next attempt for 15 s.
        f.itensAbertos.insert(id, publicada);
        ++esperada;
    }
}

} // namespace FilasDePrompts
