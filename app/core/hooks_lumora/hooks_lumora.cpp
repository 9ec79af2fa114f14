/*
 * Keeps the hook catalogue in step across three places: the JSON file, the list in memory and the
 * event bus. A change is checked, written to disk with the whole catalogue, and only then applied
 * to the list, the bus registrations and the signal. A write that throws therefore leaves memory
 * and bus as they were. Loading runs the other way, from file to list to bus.
 */
#include "core/hooks_lumora/hooks_lumora.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/catalogo_no_disco.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "plataforma/pastas.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusarHook(const QString& texto) {
    // The text travels as UTF-8, which is why the handlers further down decode what() with
    // fromUtf8.
    throw json::ErroDeFormato(texto.toStdString());
}

// The text form of a value; null reads as "null" where the file's maps hold it.
QString textoNoHook(const Json& v) {
    return v.is_null() ? u"null"_s : json::formaDeTexto(v);
}

// Returns null when campo finds nothing, so callers simply skip their loop; a value of another
// type refuses the whole hook.
const Json* listaNoHook(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (v && !v->is_array()) recusarHook(u"\""_s + QString::fromLatin1(chave) + u"\" não é uma lista."_s);
    return v;
}

std::optional<TipoAcaoHookLumora> acaoDoNome(const QString& nome) {
    // The scan relies on agente having the highest number: an action numbered after it would not
    // be recognised when read.
    for (int i = 0; i <= int(TipoAcaoHookLumora::agente); ++i)
        if (eventos_lumora::nomeDe(TipoAcaoHookLumora(i)) == nome) return TipoAcaoHookLumora(i);
    return std::nullopt;
}

std::optional<TipoEventoLumora> tipoDoNome(const QString& nome) {
    // The same holds here for cancelamento, the upper end of the scan.
    for (int i = 0; i <= int(TipoEventoLumora::cancelamento); ++i)
        if (eventos_lumora::nomeDe(TipoEventoLumora(i)) == nome) return TipoEventoLumora(i);
    return std::nullopt;
}

} // namespace

namespace hooks_lumora {

HookLumora hookDeJson(const Json& o) {
    if (!o.is_object()) recusarHook(u"Hook não é um objeto."_s);
    HookLumora h;
    // Unknown event names are dropped and repeated ones kept once, in file order, so one
    // unfamiliar name does not cost the whole hook.
    if (const Json* eventos = listaNoHook(o, "eventos"))
        for (const Json& e : *eventos)
            if (const auto tipo = tipoDoNome(textoNoHook(e)); tipo && !h.eventos.contains(*tipo)) h.eventos << *tipo;
    const Json* acao = json::campo(o, "acao");
    const auto tipoDaAcao = acaoDoNome(acao ? json::formaDeTexto(*acao) : QString());
    if (!tipoDaAcao) recusarHook(u"Ação de hook inválida."_s);
    h.acao = *tipoDaAcao;
    // Catches both an absent list and one in which no name was recognised.
    if (h.eventos.isEmpty()) recusarHook(u"Hook sem evento válido."_s);
    const Json* id = json::campo(o, "id");
    h.id = id ? json::formaDeTexto(*id).trimmed() : QString();
    // An absent or null "configuracao" leaves the map empty; anything else that is not an object
    // is refused.
    if (const auto it = o.find("configuracao"); it != o.end() && !it->is_null()) {
        if (!it->is_object()) recusarHook(u"\"configuracao\" não é um objeto."_s);
        for (auto c = it->begin(); c != it->end(); ++c)
            h.configuracao.insert(QString::fromStdString(c.key()), textoNoHook(c.value()));
    }
    if (const Json* permissoes = listaNoHook(o, "permissoes"))
        for (const Json& p : *permissoes)
            if (const QString t = textoNoHook(p); !h.permissoes.contains(t)) h.permissoes << t;
    const Json* conversa = json::campo(o, "conversa_id");
    h.conversaId = conversa ? json::formaDeTexto(*conversa).trimmed() : QString();
    const Json* projeto = json::campo(o, "projeto_id");
    h.projetoId = projeto ? json::formaDeTexto(*projeto).trimmed() : QString();
    const Json* habilitado = json::campo(o, "habilitado");
    // Only the JSON value true enables a hook; a missing field, the text "true" or the number 1
    // leaves it off.
    h.habilitado = habilitado && habilitado->is_boolean() && habilitado->get<bool>();
    return h;
}

// Optional fields are left out when empty, and hookDeJson gives them back as empty, so nothing is
// lost between writing and reading. "habilitado" is written even when false.
Json hookParaJson(const HookLumora& h) {
    Json o = Json::object();
    o["id"] = json::js(h.id);
    Json eventos = Json::array();
    for (TipoEventoLumora t : h.eventos)
        eventos.push_back(json::js(eventos_lumora::nomeDe(t)));
    o["eventos"] = std::move(eventos);
    o["acao"] = json::js(eventos_lumora::nomeDe(h.acao));
    if (!h.configuracao.isEmpty()) {
        Json c = Json::object();
        for (auto it = h.configuracao.cbegin(); it != h.configuracao.cend(); ++it)
            c[json::utf8(it.key())] = json::js(it.value());
        o["configuracao"] = std::move(c);
    }
    if (!h.permissoes.isEmpty()) {
        Json p = Json::array();
        for (const QString& t : h.permissoes)
            p.push_back(json::js(t));
        o["permissoes"] = std::move(p);
    }
    if (!h.conversaId.isEmpty()) o["conversa_id"] = json::js(h.conversaId);
    if (!h.projetoId.isEmpty()) o["projeto_id"] = json::js(h.projetoId);
    o["habilitado"] = h.habilitado;
    return o;
}

HookLumora _copiar(HookLumora hook, bool habilitado) {
    hook.habilitado = habilitado;
    return hook;
}

// Rethrows the stored exception so that its type selects the handler. A null pointer gives an
// empty text.
QString mensagemDoErro(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        QString t = QString::fromUtf8(e.what());
        // The prefix has 17 characters, so "FormatException: Hook sem evento válido." is shown as
        // "Hook sem evento válido."
        if (t.startsWith(u"FormatException: ")) t = t.mid(17);
        return t;
    } catch (...) {
        return u"erro desconhecido"_s;
    }
    return {};
}

} // namespace hooks_lumora

QString CatalogoHooksLumora::arquivoParaTeste() const {
    return pastas::noSuporte(u"hooks/catalogo.json"_s);
}

QSet<QString> CatalogoHooksLumora::idsDisponiveis() const {
    QSet<QString> ids;
    for (const HookLumora& h : _itens)
        ids.insert(h.id);
    return ids;
}

QCoro::Task<> CatalogoHooksLumora::carregar() {
    // Cleared before reading, so a failed read ends with an empty list, and the synchronisation
    // below then also takes the earlier hooks off the bus.
    _itens.clear();
    const QString caminho = arquivoParaTeste();
    // The error text is carried out of the handler because C++ does not allow co_await inside a
    // catch block.
    std::optional<QString> ilegivel;
    try {
        if (auto lidos = catalogo_no_disco::ler<HookLumora>(
                caminho, {hooks_lumora::kEsquema, "hooks", u"hooks"_s, u"Hook"_s}, &hooks_lumora::hookDeJson,
                [](const HookLumora& h) { return h.id; }))
            _itens = std::move(*lidos);
    } catch (const std::exception& e) {
        ilegivel = QString::fromUtf8(e.what());
    }
    if (ilegivel) co_await catalogo_no_disco::guardarIlegivel(caminho, u"[hooks]"_s, *ilegivel);
    _sincronizarBarramento();
    Q_EMIT mudou();
}

// Checks the settings of http and shell hooks only; the other actions pass untouched. It runs
// before saving and again before registration, so a rule added here also affects hooks already in
// the file.
void CatalogoHooksLumora::_validarConfiguracao(const HookLumora& hook) {
    if (hook.acao == TipoAcaoHookLumora::http) {
        const QUrl url(hook.configuracao.value(u"url"_s).trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty())
            recusarHook(u"Hook de HTTP exige uma URL https."_s);
    } else if (hook.acao == TipoAcaoHookLumora::shell) {
        if (hook.configuracao.value(u"comando"_s).trimmed().isEmpty())
            recusarHook(u"Hook de comando precisa de um comando."_s);
    }
}

QCoro::Task<HookLumora> CatalogoHooksLumora::salvar(HookLumora hook) {
    // Reading accepts any action name it knows, but saving takes only these three.
    if (hook.acao != TipoAcaoHookLumora::notificacao && hook.acao != TipoAcaoHookLumora::shell &&
        hook.acao != TipoAcaoHookLumora::http)
        recusarHook(u"Ação sem executor disponível: "_s + eventos_lumora::nomeDe(hook.acao) + u"."_s);
    if (hook.eventos.isEmpty()) recusarHook(u"Escolha ao menos um evento."_s);
    if (!eventos_lumora::idValido(hook.id)) recusarHook(u"ID de hook inválido."_s);
    _validarConfiguracao(hook);
    // All checks come before this line, so a refused hook reaches neither the file nor the list.
    co_await _persistir(&hook, {});
    bool substituiu = false;
    // The place is looked up after the write, not before, since the list may change while this
    // coroutine is suspended.
    for (HookLumora& h : _itens)
        if (h.id == hook.id) {
            h = hook;
            substituiu = true;
            break;
        }
    if (!substituiu) _itens << hook;
    _sincronizarBarramento();
    Q_EMIT mudou();
    co_return hook;
}

QCoro::Task<> CatalogoHooksLumora::remover(QString id) {
    if (!idsDisponiveis().contains(id)) co_return;
    // The null pointer means nothing is put in; the id names the hook to leave out.
    co_await _persistir(nullptr, id);
    _itens.removeIf([&](const HookLumora& h) { return h.id == id; });
    _sincronizarBarramento();
    Q_EMIT mudou();
}

QCoro::Task<> CatalogoHooksLumora::definirHabilitado(QString id, bool habilitado) {
    const HookLumora* atual = nullptr;
    for (const HookLumora& h : _itens)
        if (h.id == id) atual = &h;
    if (!atual) throw ErroDeEstado(u"Hook não encontrado: "_s + id + u"."_s);
    // A full copy, because atual points into _itens and could dangle if the list changed during
    // the write.
    const HookLumora novo = hooks_lumora::_copiar(*atual, habilitado);
    co_await _persistir(&novo, {});
    for (HookLumora& h : _itens)
        if (h.id == id) h = novo;
    _sincronizarBarramento();
    Q_EMIT mudou();
}

// With a, b and c in the list, passing a new b writes a, b, c with b replaced in its place;
// passing d appends it; excluding b writes a, c. _itens itself is not touched. Both arguments are
// borrowed and are read before the co_await.
QCoro::Task<> CatalogoHooksLumora::_persistir(const HookLumora* alem, const QString& exceto) {
    Json hooks = Json::array();
    bool posto = false;
    for (const HookLumora& h : _itens) {
        // An empty exceto means that nothing is excluded.
        if (!exceto.isEmpty() && h.id == exceto) continue;
        if (alem && h.id == alem->id) {
            hooks.push_back(hooks_lumora::hookParaJson(*alem));
            posto = true;
        } else {
            hooks.push_back(hooks_lumora::hookParaJson(h));
        }
    }
    if (alem && !posto) hooks.push_back(hooks_lumora::hookParaJson(*alem));
    Json raiz = Json::object();
    raiz["schema"] = hooks_lumora::kEsquema;
    raiz["hooks"] = std::move(hooks);
    const QString caminho = arquivoParaTeste();
    // The text before the last slash is the folder, "…/hooks" for "…/hooks/catalogo.json", and it
    // is prepared before the file is written into it.
    pastas::tornarPrivada(caminho.left(caminho.lastIndexOf(u'/')));
    co_await ArquivoAtomico::gravarTexto(caminho, QString::fromUtf8(json::bytes(raiz)));
}

// Rebuilds the registrations from scratch instead of working out differences, so edits, removals
// and toggles all take the same route.
void CatalogoHooksLumora::_sincronizarBarramento() {
    const QList<HookLumora> registrados = _bus.hooks(); // a copy: the loop changes the bus
    // Takes off whatever hooks() lists, not just those of this catalogue, so a hook registered on
    // this bus by other code would not survive a change here.
    for (const HookLumora& h : registrados)
        _bus.removerHook(h.id);
    for (const HookLumora& h : std::as_const(_itens)) {
        // A disabled hook stays in the list and the file, and is merely absent from the bus.
        if (!h.habilitado) continue;
        try {
            // A hand-edited file is not trusted: an enabled hook runs only with settings that
            // saving would accept (an http hook to an https address, a shell hook with a command).
            if (h.acao == TipoAcaoHookLumora::http || h.acao == TipoAcaoHookLumora::shell) _validarConfiguracao(h);
            // Inside the try as well, so an exception from the bus is logged like a failed check,
            // and the hook stays in the catalogue unregistered.
            _bus.registrarHook(h);
        } catch (const std::exception& e) {
            // One bad hook never stops the others, nor the start-up.
            depuracao::escrever(u"[hooks] hook "_s + h.id + u" não registrado: "_s + QString::fromUtf8(e.what()));
        }
    }
}
