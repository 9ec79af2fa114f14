/*
 * Cleans an event's data, signals it to listeners and runs the registered hooks that accept it,
 * gathering one result per hook. Hooks and executors are registered apart and meet only at run
 * time, through the hook's action, so either may come first. emitir runs hooks through _rodar,
 * which limits the wait and turns failures into messages. executar runs a single hook directly,
 * without the filter, the cleaning or the limit.
 */
#include "core/eventos_lumora/eventos_lumora.h"

#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/permissoes/modo_plano.h"
#include "core/texto/redator.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace eventos_lumora {

// The enum's number is the index, so the names must stand in the enum's order; a value added there
// without a name here would read the wrong entry or run past the end.
QString nomeDe(TipoEventoLumora tipo) {
    static const char* const nomes[] = {
        "promptEnviado", "antesFerramenta", "depoisFerramenta", "falhaFerramenta", "checkpoint",
        "teste",         "compactacao",     "tarefaConcluida",  "tarefaFalhou",    "cancelamento"};
    return QString::fromLatin1(nomes[int(tipo)]);
}

QString nomeDe(TipoAcaoHookLumora acao) {
    static const char* const nomes[] = {"notificacao", "shell", "http", "mcp", "agente"};
    return QString::fromLatin1(nomes[int(acao)]);
}

// The first character plus 2 to 127 more gives 3 to 128 in all: "a-1" passes, "ab" and "A-1" do
// not.
bool idValido(const QString& id) {
    static const QRegularExpression padrao(u"^[a-z0-9][a-z0-9._-]{2,127}$"_s);
    return padrao.match(id).hasMatch();
}

Json sanitizarDados(const Json& dados) {
    // Content, paths, output and personal data are left out; secrets are the one redactor's:
    // a detail named for one keeps its key with the mark, any other text is redacted before
    // it is cut, so no secret is cut short of its shape.
    static const QStringList palavras{u"prompt"_s, u"conteudo"_s, u"content"_s, u"codigo"_s, u"code"_s,
                                      u"arquivo"_s, u"path"_s, u"saida"_s, u"output"_s, u"email"_s};
    const QString marca = QString::fromUtf16(RedatorDeSegredos::kMarca);
    Json limpos = Json::object();
    if (!dados.is_object()) return limpos;
    for (auto it = dados.begin(); it != dados.end(); ++it) {
        const QString chave = QString::fromStdString(it.key()).trimmed().toLower();
        if (chave.isEmpty()) continue;
        // A listed word counts as the whole key or as its first or last piece around an
        // underscore: "path_origem" and "user_email" are dropped, "xpath" is kept.
        const bool conteudo = std::any_of(palavras.begin(), palavras.end(), [&](const QString& p) {
            return chave == p || chave.startsWith(p + u'_') || chave.endsWith(u'_' + p);
        });
        if (conteudo) continue;
        const Json& v = it.value();
        Json valor;
        // Numbers are covered as well as strings, since a secret may be all digits.
        if ((v.is_string() || v.is_number()) && RedatorDeSegredos::chaveDeSegredo(chave)) {
            valor = json::js(marca);
        } else if (v.is_string()) {
            const QString texto = RedatorDeSegredos::redigir(json::qs(v));
            // A text of 160 characters passes whole; one of 200 becomes 160 plus the ellipsis.
            valor = json::js(texto.size() > 160 ? texto.left(160) + u"…"_s : texto);
        } else if (v.is_number() || v.is_boolean() || v.is_null()) {
            valor = v;
        } else {
            // Nested objects and arrays are dropped, so the result is flat.
            continue;
        }
        // Written under the normalised key, so " Total" and "total" share one entry and the one
        // read last stays.
        limpos[json::utf8(chave)] = std::move(valor);
    }
    return limpos;
}

} // namespace eventos_lumora

// A blank id on the hook means no restriction: with projetoId "p1" and no conversaId it takes p1's
// events from every conversation.
bool HookLumora::aceita(const EventoLumora& evento) const {
    return habilitado && eventos.contains(evento.tipo) && (conversaId.isEmpty() || conversaId == evento.conversaId) &&
           (projetoId.isEmpty() || projetoId == evento.projetoId);
}

Json EventoLumora::toJson() const {
    Json o = Json::object();
    o["tipo"] = json::js(eventos_lumora::nomeDe(tipo));
    o["conversa_id"] = json::js(conversaId);
    if (!tarefaId.isEmpty()) o["tarefa_id"] = json::js(tarefaId);
    if (!projetoId.isEmpty()) o["projeto_id"] = json::js(projetoId);
    // Written in UTC with milliseconds: 1000 gives "1970-01-01T00:00:01.000Z".
    o["quando"] = json::js(QDateTime::fromMSecsSinceEpoch(quando, Qt::UTC).toString(Qt::ISODateWithMs));
    if (dados.is_object() && !dados.empty()) o["dados"] = dados;
    return o;
}

QCoro::Task<QList<ResultadoHookLumora>> EventosLumora::emitir(Zona zona, EventoLumora evento) {
    if (ModoPlano::ativo(zona)) co_return QList<ResultadoHookLumora>{};
    // Must precede the signal and the hooks, as both receive this same event.
    evento.dados = eventos_lumora::sanitizarDados(evento.dados);
    // Zero means the sender gave no time; microseconds are brought down to the milliseconds that
    // quando holds.
    if (evento.quando == 0) evento.quando = relogio::agoraUs() / 1000;
    Q_EMIT emitido(evento);
    // Chosen before any wait, so hooks registered or removed while these run do not change this
    // round.
    QList<HookLumora> aceitos;
    for (const HookLumora& h : std::as_const(_hooks))
        if (h.aceita(evento)) aceitos << h;
    // Every run starts before any is waited for.
    std::vector<QCoro::Task<ResultadoHookLumora>> corridas;
    corridas.reserve(std::size_t(aceitos.size()));
    for (const HookLumora& h : std::as_const(aceitos))
        corridas.push_back(_rodar(h, evento));
    QList<ResultadoHookLumora> resultados;
    // Results follow the order of registration, not of finishing.
    for (auto& corrida : corridas) {
        ResultadoHookLumora r = co_await std::move(corrida);
        resultados << std::move(r);
    }
    co_return resultados;
}

// Every check throws before the list is touched, so a refused hook leaves it as it was.
void EventosLumora::registrarHook(HookLumora hook) {
    if (!eventos_lumora::idValido(hook.id)) throw json::ErroDeFormato("ID de hook inválido.");
    for (const HookLumora& h : std::as_const(_hooks))
        if (h.id == hook.id) throw json::ErroDeFormato(QString(u"Hook já registrado: "_s + hook.id + u"."_s).toStdString());
    if (hook.eventos.isEmpty()) throw json::ErroDeFormato("Hook sem evento não pode ser registrado.");
    _hooks << std::move(hook);
}

// Unknown ids are ignored.
void EventosLumora::removerHook(const QString& id) {
    _hooks.removeIf([&](const HookLumora& h) { return h.id == id; });
}

QCoro::Task<ResultadoHookLumora> EventosLumora::_rodar(HookLumora hook, EventoLumora evento) {
    ResultadoHookLumora r;
    // Saved first because hook is moved into the action below, and the timeout message still needs
    // the id.
    r.hookId = hook.id;
    const ExecutorDeHook executor = _executores.value(int(hook.acao));
    if (!executor) {
        r.mensagem = u"Executor não disponível para "_s + eventos_lumora::nomeDe(hook.acao) + u"."_s;
        co_return r;
    }
    // The wait is abandoned at the limit, not the action: it runs on in the background.
    auto acao = [](ExecutorDeHook ex, HookLumora h, EventoLumora e) -> QCoro::Task<bool> {
        // The lambda captures nothing and takes all it needs as parameters: the lambda object is
        // gone after this statement, while the coroutine's frame goes on.
        co_await ex(std::move(h), std::move(e));
        // Gives a finished action a value, which sets it apart from the empty optional of an
        // expired wait.
        co_return true;
    }(executor, std::move(hook), std::move(evento));
    std::exception_ptr falha;
    std::optional<bool> fim;
    try {
        fim = co_await espera_com_prazo::comPrazo(std::move(acao), eventos_lumora::kLimiteDoHookMs);
    } catch (...) {
        falha = std::current_exception();
    }
    // The error is tested first because fim is also empty after a throw.
    if (falha) r.mensagem = depuracao::textoDoErro(falha);
    else if (!fim) r.mensagem = u"O hook "_s + r.hookId + u" passou de 30 segundos; a ação segue em segundo plano."_s;
    else r.concluido = true;
    co_return r;
}

// Replaces an earlier executor for the same action; runs already started keep their own copy.
void EventosLumora::registrarExecutor(TipoAcaoHookLumora acao, ExecutorDeHook executor) {
    _executores.insert(int(acao), std::move(executor));
}

// An empty answer means success; otherwise it is the text of the error or of the absent executor.
QCoro::Task<std::optional<QString>> EventosLumora::executar(HookLumora hook, EventoLumora evento) {
    const ExecutorDeHook executor = _executores.value(int(hook.acao));
    if (!executor)
        co_return QStringLiteral("Executor não disponível para ") + eventos_lumora::nomeDe(hook.acao) +
            QStringLiteral(".");
    std::exception_ptr falha;
    try {
        co_await executor(std::move(hook), std::move(evento));
    } catch (...) {
        falha = std::current_exception();
    }
    if (!falha) co_return std::nullopt;
    co_return depuracao::textoDoErro(falha);
}
