// Secrets of the settings store: vault names, the operations that carry secrets and
// the redaction that keeps MCP tokens and the credentials of MCP addresses out of the
// preferences. Preferences keep only
// what is not secret (expiry times, key file paths, flags).

#include "data/store.h"

#include "core/base/relogio.h"
#include "core/texto/credencial_na_url.h"
#include "data/store_chaves.h"

#include <QRegularExpression>
#include <algorithm>

namespace ch = store_chaves;

namespace {

// These two texts are what a caller gets when the vault refuses: the first for a token or address
// that could not be stored, the second for one that could not be erased.
const QString mcpNaoProtegido = QStringLiteral("não foi possível proteger a credencial MCP neste aparelho");
const QString mcpNaoRemovido = QStringLiteral("não foi possível remover a credencial MCP deste aparelho");
// Thrown by the prompt-queue methods when the task owner read at the start is no longer the one in
// force after a wait.
const QString contaMudou = QStringLiteral("account_changed");

// Counted in QString characters. The save methods reject a shorter secret, and the list methods
// leave out a stored one that is shorter.
constexpr qint64 tamanhoMinimoDoSegredo = 32;
// How long canaisFilaPrompts goes on offering a queue channel after its expiry.
constexpr qint64 seteDiasS = 604'800;

// Channel expiries are compared in whole seconds, so the clock's milliseconds are cut down: 1,999
// ms counts as second 1.
qint64 agoraS() {
    return relogio::agoraMs() / 1000;
}

// The form is "pair-" followed by 32 lowercase hexadecimal digits; uppercase digits do not match.
// The static expression is built once, on the first call.
bool idDeCanalValido(const QString& id) {
    static const QRegularExpression forma(QStringLiteral("^pair-[a-f0-9]{32}$"));
    return forma.match(id).hasMatch();
}

// A JSON list whose items are all objects; anything else gives an empty list.
std::vector<Json> listaDeObjetos(const std::optional<QString>& texto) {
    if (!texto || texto->isEmpty()) return {};
    const auto lido = json::tentarLer(*texto);
    if (!lido || !lido->is_array()) return {};
    std::vector<Json> r;
    for (const Json& item : *lido) {
        // One item that is not an object discards the items already read as well: [{"slug":"a"},
        // 3] gives an empty list, not a list of one.
        if (!item.is_object()) return {};
        r.push_back(item);
    }
    return r;
}

Json comoLista(const std::vector<Json>& itens) {
    Json lista = Json::array();
    for (const Json& i : itens)
        lista.push_back(i);
    return lista;
}

// Keeps one token per slug, the last one seen, at the position where the slug first appeared: a=1,
// b=2, a=3 ends as a=3, b=2. Thanks to this the vault is written once per slug.
void colecionar(std::vector<std::pair<QString, QString>>& tokens, const QString& slug, const QString& token) {
    for (auto& [s, t] : tokens) {
        if (s == slug) {
            t = token;
            return;
        }
    }
    tokens.emplace_back(slug, token);
}

} // namespace

// ---- Reads and deletes whose failures the caller never sees

QCoro::Task<std::optional<QString>> Store::_lerOuNada(QString nome) {
    std::optional<QString> valor;
    try {
        valor = co_await _cofre->ler(std::move(nome));
    } catch (...) {
        valor.reset();
    }
    co_return valor;
}

// For deletes where a vault failure must not stop the caller. The task ends normally either way,
// so a caller that has to know the outcome needs a different method, such as deleteKey.
QCoro::Task<> Store::_apagarIgnorando(QString nome) {
    try {
        co_await _cofre->apagar(std::move(nome));
    } catch (...) {
    }
}

// ---- Provider and web-search keys

QCoro::Task<std::optional<QString>> Store::readKey(QString nome) {
    // A vault that fails ends in an exception, while an empty optional means the vault answered
    // and had no value. Merging the two would make a locked vault look like a key that was never
    // set.
    std::exception_ptr falha;
    std::optional<QString> valor;
    try {
        valor = co_await _cofre->ler(ch::cofreApiKey + nome);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) throw CofreIndisponivel::de(falha);
    co_return valor;
}

QCoro::Task<> Store::writeKey(QString nome, QString valor) {
    // An empty value means removal, so no empty key is written and readKey later reports a missing
    // key. The method is not a coroutine itself: it hands back the task of the method it picks.
    if (valor.isEmpty()) return deleteKey(std::move(nome));
    return gravarSegredo(ch::cofreApiKey + nome, std::move(valor));
}

// Unlike deleteSearchKey, this passes a vault failure on, so the caller learns that the key may
// still be stored.
QCoro::Task<> Store::deleteKey(QString nome) {
    std::exception_ptr falha;
    try {
        co_await _cofre->apagar(ch::cofreApiKey + nome);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) throw CofreIndisponivel::de(falha);
}

// A web-search key is read as strictly as a provider key: a vault that fails is never "no key".
QCoro::Task<std::optional<QString>> Store::readSearchKey(QString id) {
    std::exception_ptr falha;
    std::optional<QString> valor;
    try {
        valor = co_await _cofre->ler(ch::cofreSearchKey + id);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) throw CofreIndisponivel::de(falha);
    co_return valor;
}

QCoro::Task<> Store::writeSearchKey(QString id, QString valor) {
    if (valor.isEmpty()) return deleteSearchKey(std::move(id));
    return gravarSegredo(ch::cofreSearchKey + id, std::move(valor));
}

// A vault failure is swallowed here; the finished task does not prove that the key is gone.
QCoro::Task<> Store::deleteSearchKey(QString id) {
    return _apagarIgnorando(ch::cofreSearchKey + id);
}

// ---- Browser extension tokens

QCoro::Task<QMap<QString, QString>> Store::tokensNavegador() {
    // All tokens live in one vault entry, a JSON object from key to token. A missing entry, an
    // empty text, JSON that is not an object and a failing vault all give an empty map.
    QMap<QString, QString> tokens;
    try {
        const auto texto = co_await _cofre->ler(ch::cofreBrowserExtensionTokens);
        const auto lido = texto && !texto->isEmpty() ? json::tentarLer(*texto) : std::nullopt;
        if (lido && lido->is_object()) {
            for (const auto& [k, v] : lido->items())
                tokens.insert(QString::fromStdString(k), json::formaDeTexto(v));
        }
    } catch (...) {
        // A failure halfway through the loop must not hand out half of the tokens.
        tokens.clear();
    }
    co_return tokens;
}

// Replaces the whole vault entry, so the map has to hold every token that should survive, not just
// the changed one.
QCoro::Task<> Store::salvarTokensNavegador(QMap<QString, QString> tokens) {
    Json objeto = Json::object();
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        objeto[json::utf8(it.key())] = json::js(it.value());
    co_await gravarSegredo(ch::cofreBrowserExtensionTokens, json::texto(objeto));
}

// ---- SSH credentials

QString Store::donoDasCredenciaisSshParaTeste() const {
    // The owner is the local account, trimmed and in lowercase, so a difference in case does not
    // split the credentials. No account or a guest account gives an empty owner, and the names
    // below are then built without one.
    const QString dono = contaLocal().trimmed().toLower();
    if (dono.isEmpty() || dono.endsWith(sufixoDeConvidado())) return {};
    return dono;
}

namespace {
// The NUL character marks where the owner ends and the identity begins. With no owner the identity
// stands alone, which is also the form the read methods look up when the owner's own entry is
// missing.
QString comDono(const QString& dono, const QString& identidade) {
    return dono.isEmpty() ? identidade : dono + QChar(u'\0') + identidade;
}
QString identidadeSsh(const QString& usuario, const QString& host, int porta) {
    return usuario + QLatin1Char('@') + host.trimmed().toLower() + QLatin1Char(':') + QString::number(porta);
}
} // namespace

QString Store::_nomeSenhaSsh(const QString& host, int porta, const QString& usuario) const {
    // The password identity keeps the user exactly as given.
    return ch::cofreSshPassword +
           digest(comDono(donoDasCredenciaisSshParaTeste(), identidadeSsh(usuario, host, porta)));
}

// Here the user is trimmed and lowercased, unlike in _nomeSenhaSsh. "Root" and "root" on one host
// therefore share a key path and flags but have separate passwords. Changing either rule changes
// the digests, and existing entries would no longer be found.
QString Store::_chaveSshPorDono(QLatin1String prefixo, const QString& dono, const QString& host, int porta,
                                const QString& usuario) const {
    return prefixo + digest(comDono(dono, identidadeSsh(usuario.trimmed().toLower(), host, porta)));
}

// Looks under the current owner first and, when there is one, falls back to the entry without an
// owner and moves it. Any vault failure comes back as no password, so callers cannot tell the two
// apart.
QCoro::Task<std::optional<QString>> Store::readSshPassword(QString host, int porta, QString usuario) {
    std::optional<QString> valor;
    try {
        const QString dono = donoDasCredenciaisSshParaTeste();
        const QString nome = _nomeSenhaSsh(host, porta, usuario);
        valor = co_await _cofre->ler(nome);
        if (!valor && !dono.isEmpty()) {
            const QString semDono = ch::cofreSshPassword + digest(identidadeSsh(usuario, host, porta));
            valor = co_await _cofre->ler(semDono);
            if (valor) {
                // Write first, erase second: if the write throws, the entry without an owner is
                // still there for the next read. The other order could lose the password.
                co_await _cofre->gravar(nome, *valor);
                co_await _cofre->apagar(semDono);
            }
        }
    } catch (...) {
        valor.reset();
    }
    co_return valor;
}

QCoro::Task<> Store::writeSshPassword(QString host, int porta, QString usuario, QString senha) {
    // An empty password is a request to delete, as with the provider keys.
    if (senha.isEmpty()) return deleteSshPassword(std::move(host), porta, std::move(usuario));
    return gravarSegredo(_nomeSenhaSsh(host, porta, usuario), std::move(senha));
}

// Erases just the name built for the current owner and ignores a vault failure. An entry without
// an owner is not touched while an account is in force.
QCoro::Task<> Store::deleteSshPassword(QString host, int porta, QString usuario) {
    return _apagarIgnorando(_nomeSenhaSsh(host, porta, usuario));
}

std::optional<QString> Store::readSshKeyPath(const QString& host, int porta, const QString& usuario) {
    // Before the preferences are loaded there is nothing to consult, so the answer is "no path"
    // and no move is attempted.
    if (!_preferenciasCarregadas) return std::nullopt;
    try {
        const QString dono = donoDasCredenciaisSshParaTeste();
        const QString chave = _chaveSshPorDono(ch::prefixoSshKeyPath, dono, host, porta, usuario);
        if (auto v = _p().lerTexto(chave)) return v;
        // Without an owner the key just tried already was the one with no owner, so a second
        // lookup would repeat it.
        if (dono.isEmpty()) return std::nullopt;
        const QString semDono = _chaveSshPorDono(ch::prefixoSshKeyPath, {}, host, porta, usuario);
        auto antigo = _p().lerTexto(semDono);
        if (antigo) {
            // Moved under the owner; nobody waits for the two writes.
            [[maybe_unused]] auto gravacao = _gravar(chave, *antigo);
            // A QCoro task starts running when it is called, so both writes go ahead although
            // their tasks are dropped. The path found is returned at once and does not depend on
            // their outcome.
            [[maybe_unused]] auto remocao = _remover(semDono);
        }
        return antigo;
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> Store::writeSshKeyPath(QString host, int porta, QString usuario, QString caminho) {
    const QString chave =
        _chaveSshPorDono(ch::prefixoSshKeyPath, donoDasCredenciaisSshParaTeste(), host, porta, usuario);
    const QString limpo = caminho.trimmed();
    // A path of nothing but spaces counts as empty and removes the preference instead of storing a
    // blank path.
    if (limpo.isEmpty()) return _remover(chave);
    return _gravar(chave, limpo);
}

QCoro::Task<bool> Store::deleteSshKeyPath(QString host, int porta, QString usuario) {
    return _remover(
        _chaveSshPorDono(ch::prefixoSshKeyPath, donoDasCredenciaisSshParaTeste(), host, porta, usuario));
}

// Reads just the current owner's key; there is no fallback to an entry without an owner as in
// readSshKeyPath. Unloaded preferences and a failing read both give nullopt.
std::optional<qint64> Store::readSshLastConnection(const QString& host, int porta,
                                                   const QString& usuario) const {
    if (!_preferenciasCarregadas) return std::nullopt;
    try {
        return _p().lerInteiro(_chaveSshPorDono(ch::prefixoSshLastConnection,
                                                donoDasCredenciaisSshParaTeste(), host, porta, usuario));
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> Store::writeSshLastConnection(QString host, int porta, QString usuario, qint64 segundos) {
    return _gravar(_chaveSshPorDono(ch::prefixoSshLastConnection, donoDasCredenciaisSshParaTeste(), host,
                                    porta, usuario),
                   segundos);
}

// The optional keeps "no answer" apart from a stored false: nullopt also comes back while the
// preferences are not loaded or when the read throws.
std::optional<bool> Store::readSshCasaRemota(const QString& host, int porta, const QString& usuario) const {
    if (!_preferenciasCarregadas) return std::nullopt;
    try {
        return _p().lerBool(_chaveSshPorDono(ch::prefixoSshCasaRemota, donoDasCredenciaisSshParaTeste(), host,
                                             porta, usuario));
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> Store::writeSshCasaRemota(QString host, int porta, QString usuario, bool permitida) {
    return _gravar(
        _chaveSshPorDono(ch::prefixoSshCasaRemota, donoDasCredenciaisSshParaTeste(), host, porta, usuario),
        permitida);
}

// Same lookup as readSshCasaRemota under another prefix, so the two permissions of one host are
// stored and changed independently.
std::optional<bool> Store::readSshArquivoDeConversas(const QString& host, int porta, const QString& usuario) const {
    if (!_preferenciasCarregadas) return std::nullopt;
    try {
        return _p().lerBool(_chaveSshPorDono(ch::prefixoSshArquivoDeConversas,
                                             donoDasCredenciaisSshParaTeste(), host, porta, usuario));
    } catch (...) {
        return std::nullopt;
    }
}

QCoro::Task<bool> Store::writeSshArquivoDeConversas(QString host, int porta, QString usuario, bool permitido) {
    return _gravar(_chaveSshPorDono(ch::prefixoSshArquivoDeConversas, donoDasCredenciaisSshParaTeste(), host,
                                    porta, usuario),
                   permitido);
}

// Called for the side effect of the two reads: each moves an entry without an owner under the
// current account, and the values they return are dropped. With no owner there is nobody to adopt
// them, so it ends at once.
QCoro::Task<> Store::adotarCredenciaisSshSemDono(QString host, int porta, QString usuario) {
    if (donoDasCredenciaisSshParaTeste().isEmpty()) co_return;
    co_await readSshPassword(host, porta, usuario);
    readSshKeyPath(host, porta, usuario);
}

// ---- MCP tokens

QString Store::slugMcpParaTeste(const Json& servidor) {
    const Json* slug = json::campo(servidor, "slug");
    QString s = slug ? json::formaDeTexto(*slug).trimmed() : QString();
    if (!s.isEmpty()) return s;
    const Json* nome = json::campo(servidor, "nome");
    static const QRegularExpression foraDoSlug(QStringLiteral("[^a-z0-9]+"));
    s = (nome ? json::formaDeTexto(*nome) : QString()).toLower().replace(foraDoSlug, QStringLiteral("_"));
    while (s.startsWith(QLatin1Char('_')))
        s.remove(0, 1);
    while (s.endsWith(QLatin1Char('_')))
        s.chop(1);
    return s;
}

Json Store::_redigirServidorMcp(const Json& servidor,
                                std::vector<std::pair<QString, QString>>& tokens) const {
    Json copia = servidor;
    const QString slug = slugMcpParaTeste(copia);
    const Json* t = json::campo(copia, "token");
    // The token is copied out before the erase, because t points into copia and would dangle
    // afterwards.
    const QString token = t ? json::formaDeTexto(*t) : QString();
    copia.erase("token");
    if (!slug.isEmpty() && !token.isEmpty()) colecionar(tokens, slug, token);
    // This mark reports a past vault failure, so it is not carried over from the input.
    // _migrarECarregarTokensMcp sets it again when the vault refuses a token.
    copia.erase("token_indisponivel");
    // The flag survives a round trip: a list read back from the preferences has no token any more,
    // but its true flag still says that the vault should hold one. A flag that is not a boolean
    // true does not count.
    const Json* noCofre = json::campo(copia, "token_no_cofre");
    if (!token.isEmpty() || (noCofre && noCofre->is_boolean() && noCofre->get<bool>())) {
        copia["token_no_cofre"] = true;
    }
    // An address's credentials never reach the preferences: the records write it without them
    // (ServidorMcp::toJson); one that still has them (an older list) loses them here.
    if (const Json* u = json::campo(copia, "url")) {
        const QString url = json::formaDeTexto(*u);
        // Just the cleaned address and a flag stay in the copy. The credentials are not added to
        // tokens; putting the full address in the vault is the work of salvarUrlMcp.
        if (credencial_na_url::temCredencial(url)) {
            copia["url"] = json::js(credencial_na_url::semCredencial(url));
            copia["url_no_cofre"] = true;
        }
    }
    return copia;
}

// Applies the server redaction to the "servidor" object inside a queue entry. An entry that is not
// an object, or has no such object, keeps its other content.
Json Store::_redigirFilaMcp(const Json& entrada, std::vector<std::pair<QString, QString>>& tokens) const {
    Json copia = entrada;
    if (copia.is_object()) {
        auto it = copia.find("servidor");
        if (it != copia.end() && it->is_object()) *it = _redigirServidorMcp(*it, tokens);
        // A token beside the server is dropped, never stored.
        copia.erase("token");
    }
    return copia;
}

// Writes the vault first and then makes memory agree with the result. After a write attempt the
// slug is in exactly one of _tokensMcp and _tokensMcpIndisponiveis, whichever way it went. An
// empty slug or token returns false and changes neither.
QCoro::Task<bool> Store::_guardarTokenMcp(QString slug, QString token) {
    if (slug.isEmpty() || token.isEmpty()) co_return false;
    bool ok = true;
    try {
        co_await _cofre->gravar(ch::cofreMcpToken + digest(slug.trimmed()), token);
    } catch (...) {
        ok = false;
    }
    if (ok) {
        _tokensMcp.insert(slug, token);
        _tokensMcpIndisponiveis.remove(slug);
    } else {
        _tokensMcp.remove(slug);
        _tokensMcpIndisponiveis.insert(slug);
    }
    co_return ok;
}

// Stops at the first token the vault refuses; tokens stored before it stay stored. The list is
// taken by value, so the references in the loop remain valid while the coroutine is suspended.
QCoro::Task<> Store::_guardarTokensOuRecusar(std::vector<std::pair<QString, QString>> tokens) {
    for (const auto& [slug, token] : tokens) {
        const bool guardado = co_await _guardarTokenMcp(slug, token);
        if (!guardado) throw CofreIndisponivel(mcpNaoProtegido);
    }
}

QCoro::Task<> Store::salvarTokenMcp(QString slug, QString token) {
    // An empty token changes nothing; removal goes through apagarTokenMcp. A token with an empty
    // slug does reach the throw below, since _guardarTokenMcp answers false for it.
    if (token.isEmpty()) co_return;
    const bool guardado = co_await _guardarTokenMcp(std::move(slug), std::move(token));
    if (!guardado) throw CofreIndisponivel(mcpNaoProtegido);
}

QCoro::Task<> Store::apagarTokenMcp(QString slug) {
    // Memory is cleared before the vault is asked, so the token is out of use for this session
    // even if the erase fails and the method throws.
    _tokensMcp.remove(slug);
    _tokensMcpIndisponiveis.remove(slug);
    bool ok = true;
    try {
        co_await _cofre->apagar(ch::cofreMcpToken + digest(slug.trimmed()));
    } catch (...) {
        ok = false;
    }
    if (!ok) throw CofreIndisponivel(mcpNaoRemovido);
}

// An empty slug or address is ignored. Memory takes the address after the vault has accepted it,
// so a refusal leaves the earlier address in _urlsMcp.
QCoro::Task<> Store::salvarUrlMcp(QString slug, QString url) {
    if (slug.trimmed().isEmpty() || url.isEmpty()) co_return;
    bool ok = true;
    try {
        co_await _cofre->gravar(ch::cofreMcpUrl + digest(slug.trimmed()), url);
    } catch (...) {
        ok = false;
    }
    if (!ok) throw CofreIndisponivel(mcpNaoProtegido);
    _urlsMcp.insert(slug, url);
}

QCoro::Task<> Store::apagarUrlMcp(QString slug) {
    // An address that memory does not hold ends the call before the vault is asked.
    if (!_urlsMcp.contains(slug)) co_return;
    _urlsMcp.remove(slug);
    bool ok = true;
    try {
        co_await _cofre->apagar(ch::cofreMcpUrl + digest(slug.trimmed()));
    } catch (...) {
        ok = false;
    }
    if (!ok) throw CofreIndisponivel(mcpNaoRemovido);
}

std::optional<QString> Store::servidoresMcp() const {
    return _textoOuNada(ch::mcpServidores);
}

// Splits the list in two: tokens go to the vault, the redacted servers to the preferences. Text
// that is not a list of objects is treated as an empty list.
QCoro::Task<> Store::setServidoresMcp(QString texto) {
    std::vector<std::pair<QString, QString>> tokens;
    std::vector<Json> redigidos;
    for (const Json& s : listaDeObjetos(texto))
        redigidos.push_back(_redigirServidorMcp(s, tokens));
    // The vault comes first: if it refuses a token, the exception leaves the stored list as it
    // was, and no server is recorded as having a token that was not saved.
    co_await _guardarTokensOuRecusar(std::move(tokens));
    co_await _gravarJson(ch::mcpServidores, comoLista(redigidos));
}

std::vector<Json> Store::filaSyncMcp() const {
    return listaDeObjetos(_textoOuNada(ch::mcpFilaSync));
}

QCoro::Task<> Store::setFilaSyncMcp(std::vector<Json> entradas) {
    // The first 100 entries are kept: of 130, the last 30 are dropped, and their tokens are not
    // collected either.
    if (entradas.size() > 100) entradas.resize(100);
    std::vector<std::pair<QString, QString>> tokens;
    std::vector<Json> redigidas;
    for (const Json& e : entradas)
        redigidas.push_back(_redigirFilaMcp(e, tokens));
    co_await _guardarTokensOuRecusar(std::move(tokens));
    co_await _gravarJson(ch::mcpFilaSync, comoLista(redigidas));
}

// Brings stored lists into their redacted form and fills the token and address maps from the
// vault. The order matters: collect secrets, store them, rewrite the preferences, then read back
// what the flags promise. Unlike the setters, a refusing vault does not stop it.
QCoro::Task<> Store::_migrarECarregarTokensMcp() {
    _tokensMcp.clear();
    _tokensMcpIndisponiveis.clear();

    _urlsMcp.clear();

    std::vector<std::pair<QString, QString>> tokens;
    const auto textoServidores = _textoOuNada(ch::mcpServidores);
    std::vector<Json> servidores;
    for (const Json& s : listaDeObjetos(textoServidores)) {
        servidores.push_back(_redigirServidorMcp(s, tokens));
        // An older list kept an address with its credentials: they move to the vault, or,
        // with the vault refusing, stay where they were until a later opening.
        const Json* u = json::campo(s, "url");
        const QString url = u ? json::formaDeTexto(*u) : QString();
        const QString slug = slugMcpParaTeste(s);
        if (slug.isEmpty() || !credencial_na_url::temCredencial(url)) continue;
        bool guardada = true;
        try {
            // salvarUrlMcp also fills _urlsMcp, which spares the vault read further down for this
            // server.
            co_await salvarUrlMcp(slug, url);
        } catch (const CofreIndisponivel&) {
            guardada = false;
        }
        if (!guardada) {
            // Undoes the redaction for this server alone. With the flag gone nothing claims that
            // the vault has the address, and the credentials still in it make the next run try the
            // move again.
            servidores.back()["url"] = json::js(url);
            servidores.back().erase("url_no_cofre");
        }
    }
    const auto textoFila = _textoOuNada(ch::mcpFilaSync);
    std::vector<Json> fila;
    // The queue is redacted after the servers into the same token list, so for a slug present in
    // both the queue's token is the one stored.
    for (const Json& e : listaDeObjetos(textoFila))
        fila.push_back(_redigirFilaMcp(e, tokens));

    for (const auto& [slug, token] : tokens) {
        const bool guardado = co_await _guardarTokenMcp(slug, token);
        if (guardado) continue;
        // The refused token is marked on every server with that slug, since several entries can
        // resolve to the same one.
        for (Json& s : servidores) {
            if (slugMcpParaTeste(s) == slug) {
                s["token_no_cofre"] = true;
                s["token_indisponivel"] = true;
            }
        }
    }

    // Only a key that already exists is rewritten; otherwise a fresh settings file would gain
    // empty lists.
    if (_p().contem(ch::mcpServidores)) co_await _gravarJson(ch::mcpServidores, comoLista(servidores));
    if (_p().contem(ch::mcpFilaSync)) co_await _gravarJson(ch::mcpFilaSync, comoLista(fila));

    for (const Json& s : servidores) {
        const QString slug = slugMcpParaTeste(s);
        const Json* urlNoCofre = json::campo(s, "url_no_cofre");
        // The vault is read just for an address flagged as stored there and not already in memory.
        // digest(slug) gives the same name as the digest(slug.trimmed()) used on writing, because
        // slugMcpParaTeste returns a slug without outer spaces.
        if (!slug.isEmpty() && !_urlsMcp.contains(slug) && urlNoCofre && urlNoCofre->is_boolean() &&
            urlNoCofre->get<bool>())
            if (const std::optional<QString> url = co_await _lerOuNada(ch::cofreMcpUrl + digest(slug));
                url && !url->isEmpty())
                _urlsMcp.insert(slug, *url);
        const Json* noCofre = json::campo(s, "token_no_cofre");
        if (slug.isEmpty() || !noCofre || !noCofre->is_boolean() || !noCofre->get<bool>()) continue;
        const std::optional<QString> token = co_await _lerOuNada(ch::cofreMcpToken + digest(slug));
        // A token read here clears the unavailable mark, even when a write failed earlier in this
        // run: an older token still in the vault remains usable.
        if (token && !token->isEmpty()) {
            _tokensMcp.insert(slug, *token);
            _tokensMcpIndisponiveis.remove(slug);
        } else {
            // _lerOuNada hides the cause, so a missing entry, an empty token and a failing vault
            // all count as unavailable.
            _tokensMcpIndisponiveis.insert(slug);
        }
    }
}

// ---- Executor channels

std::vector<std::pair<QString, qint64>> Store::_metadadosCanaisExecutor() const {
    if (!_preferenciasCarregadas) return {};
    try {
        const auto texto = _p().lerTexto(ch::executorChannels);
        if (!texto) return {};
        const Json lido = json::ler(*texto);
        if (!lido.is_object()) return {};
        std::vector<std::pair<QString, qint64>> canais;
        for (const auto& [id, v] : lido.items()) {
            // One value of another type empties the whole result. A null is accepted and becomes
            // expiry 0, which canaisExecutor treats as expired.
            if (!v.is_null() && !v.is_number()) return {};
            canais.emplace_back(QString::fromStdString(id),
                                v.is_null() ? 0 : json::inteiroTruncado(lido, id.c_str()).value_or(0));
        }
        return canais;
    } catch (...) {
        return {};
    }
}

// Not a coroutine: canais is read completely into the JSON object before the task is returned, so
// the reference need not outlive the call.
QCoro::Task<bool>
Store::_gravarMetadadosCanaisExecutor(const std::vector<std::pair<QString, qint64>>& canais) {
    Json objeto = Json::object();
    for (const auto& [id, expiraEm] : canais)
        objeto[json::utf8(id)] = expiraEm;
    return _gravarJson(ch::executorChannels, objeto);
}

QCoro::Task<> Store::salvarCanalExecutor(QString id, QString segredo, qint64 expiraEm) {
    id = id.trimmed();
    if (!idDeCanalValido(id) || segredo.size() < tamanhoMinimoDoSegredo) {
        throw json::ErroDeFormato("canal executor inválido");
    }
    // The secret goes first; if that write throws, no metadata names a channel without a secret.
    // Both the vault name and the metadata use the trimmed id.
    co_await gravarSegredo(ch::cofreExecutorChannel + id, std::move(segredo));
    auto canais = _metadadosCanaisExecutor();
    auto it = std::find_if(canais.begin(), canais.end(), [&](const auto& c) { return c.first == id; });
    // A known id just gets its new expiry, so saving a channel again does not create a duplicate.
    if (it != canais.end()) {
        it->second = expiraEm;
    } else {
        canais.emplace_back(id, expiraEm);
    }
    co_await _gravarMetadadosCanaisExecutor(canais);
}

// Returns the channels that are still valid and cleans up the expired ones on the way, so reading
// the list can write to both the vault and the preferences.
QCoro::Task<std::vector<CanalPareado>> Store::canaisExecutor() {
    auto canais = _metadadosCanaisExecutor();
    const qint64 agora = agoraS();
    std::vector<CanalPareado> validos;
    std::vector<std::pair<QString, qint64>> restantes;
    bool mudou = false;
    for (const auto& [id, expiraEm] : canais) {
        // The expiry second itself is already too late: at 1,000 a channel with expiry 1,000 is
        // erased and one with 1,001 stays.
        if (expiraEm <= agora) {
            co_await _apagarIgnorando(ch::cofreExecutorChannel + id);
            mudou = true;
            continue;
        }
        // Recorded as remaining before its secret is read. A vault that fails for the moment hides
        // the channel from this answer but does not remove it from the metadata.
        restantes.emplace_back(id, expiraEm);
        std::optional<QString> segredo;
        try {
            segredo = co_await _cofre->ler(ch::cofreExecutorChannel + id);
        } catch (...) {
            continue;
        }
        if (segredo && segredo->size() >= tamanhoMinimoDoSegredo) validos.push_back({expiraEm, id, *segredo});
    }
    if (mudou) co_await _gravarMetadadosCanaisExecutor(restantes);
    co_return validos;
}

// Decides by the stored expiry alone, without looking at the secret. An unknown id keeps expiry 0
// and is therefore inactive.
bool Store::canalExecutorAtivo(const QString& id) const {
    qint64 expiraEm = 0;
    for (const auto& [i, e] : _metadadosCanaisExecutor()) {
        if (i == id) expiraEm = e;
    }
    return expiraEm > agoraS();
}

// ---- Prompt-queue channels and shared queues

QString Store::_chaveCanaisDaFila(const QString& dono) const {
    return ch::prefixoCanaisFilaPrompts + digest(dono);
}

QCoro::Task<> Store::salvarCanalDaFila(QString id, QString segredo, qint64 expiraEm) {
    if (!idDeCanalValido(id) || segredo.size() < tamanhoMinimoDoSegredo) {
        throw json::ErroDeFormato("invalid_queue_channel");
    }
    // The owner is fixed here, before the first wait, and compared after each one. The account can
    // change while the coroutine is suspended, and without the check one account's channel would
    // be recorded as the other's.
    const QString dono = chaveDoDonoDasTarefas();
    co_await gravarSegredo(ch::cofrePromptQueueAuth + digest(dono + QLatin1Char('|') + id),
                           std::move(segredo));
    if (chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);

    const QString chave = _chaveCanaisDaFila(dono);
    const auto texto = _p().lerTexto(chave);
    Json metadados = texto ? json::ler(*texto) : Json::object();
    // Metadata of another type stops the save instead of being replaced, because overwriting it
    // would lose the channels it lists.
    if (!metadados.is_object()) throw json::ErroDeFormato("metadados dos canais da fila não são um objeto");
    metadados[json::utf8(id)] = expiraEm;
    co_await _gravarJson(chave, metadados);
    if (chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);
}

// Strict where canaisExecutor is lenient: metadata or expiries of the wrong type throw, and an
// account change during any of the waits ends the call, so no list mixes two owners.
QCoro::Task<std::vector<CanalPareado>> Store::canaisFilaPrompts() {
    const QString dono = chaveDoDonoDasTarefas();
    const qint64 agora = agoraS();
    const auto texto = _p().lerTexto(_chaveCanaisDaFila(dono));
    const Json metadados = texto ? json::ler(*texto) : Json::object();
    if (!metadados.is_object()) throw json::ErroDeFormato("metadados dos canais da fila não são um objeto");

    std::vector<CanalPareado> canais;
    for (const auto& [chaveId, v] : metadados.items()) {
        if (!v.is_number()) throw json::ErroDeFormato("expiração de canal da fila não é número");
        const QString id = QString::fromStdString(chaveId);
        const qint64 expiraEm = json::inteiroTruncado(metadados, chaveId.c_str()).value_or(0);
        // With the clock at 1,000,000 the limit is 395,200: a channel that expired at 395,200 is
        // still offered, one at 395,199 is skipped.
        if (expiraEm < agora - seteDiasS) continue; // kept on record, no longer offered
        const auto segredo =
            co_await lerSegredo(ch::cofrePromptQueueAuth + digest(dono + QLatin1Char('|') + id));
        if (chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);
        if (segredo && segredo->size() >= tamanhoMinimoDoSegredo) canais.push_back({expiraEm, id, *segredo});
    }
    for (const CanalPareado& c : co_await canaisExecutor()) {
        if (chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);
        const bool presente =
            std::any_of(canais.begin(), canais.end(), [&](const CanalPareado& x) { return x.id == c.id; });
        // For an id present in both places the queue's own channel wins, with its own expiry and
        // secret.
        if (!presente) canais.push_back(c);
    }
    // Latest expiry first. The stable sort keeps queue channels ahead of executor channels when
    // their expiries are equal.
    std::stable_sort(canais.begin(), canais.end(),
                     [](const CanalPareado& a, const CanalPareado& b) { return a.expiraEm > b.expiraEm; });
    co_return canais;
}

// Returns the stored 32-byte key or creates one. The vault name comes from contaId and aparelhoId;
// the task owner serves just to notice an account change. gerar runs only when the vault has no
// entry, so an existing key is not replaced.
QCoro::Task<QByteArray> Store::privadaFilaPrompts(QString contaId, QString aparelhoId,
                                                  std::function<QByteArray()> gerar) {
    const QString dono = chaveDoDonoDasTarefas();
    const QString nome = ch::cofrePromptQueuePrivate + digest(contaId + QLatin1Char('|') + aparelhoId);
    const auto guardada = co_await lerSegredo(nome);
    if (chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);
    if (guardada) {
        // Strict decoding: a character outside the URL-safe alphabet makes the result false
        // instead of being skipped, which would yield a different key.
        const auto lido = QByteArray::fromBase64Encoding(
            guardada->toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!lido) throw json::ErroDeFormato("chave privada da fila não é Base64");
        if (lido.decoded.size() != 32) throw CofreIndisponivel(QStringLiteral("invalid_queue_key"));
        co_return lido.decoded;
    }
    const QByteArray nova = gerar ? gerar() : QByteArray();
    if (nova.size() != 32 || chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);
    // Stored before it is returned, so a throw from the write keeps the caller from using a key
    // that would not be there next time. The 32 bytes become 44 characters, padding included.
    co_await gravarSegredo(nome, QString::fromLatin1(nova.toBase64(QByteArray::Base64UrlEncoding)));
    if (chaveDoDonoDasTarefas() != dono) throw CofreIndisponivel(contaMudou);
    co_return nova;
}

// The owner is part of the digest, so the same filaId under two accounts names two separate
// entries.
QCoro::Task<std::optional<QString>> Store::lerConteudoDaFila(QString filaId) {
    co_return co_await lerSegredo(ch::cofrePromptQueueContent +
                                  digest(chaveDoDonoDasTarefas() + QLatin1Char('|') + filaId));
}

QCoro::Task<std::optional<QString>> Store::lerLeasesDaFila(QString filaId) {
    co_return co_await lerSegredo(ch::cofrePromptQueueLeases +
                                  digest(chaveDoDonoDasTarefas() + QLatin1Char('|') + filaId));
}

QCoro::Task<> Store::salvarLeasesDaFila(QString filaId, QString texto) {
    const QString nome = ch::cofrePromptQueueLeases + digest(chaveDoDonoDasTarefas() + QLatin1Char('|') + filaId);
    // Empty text removes the entry, and a vault failure in that removal is ignored.
    // salvarConteudoDaFila has no such case and hands its text to the vault as it is.
    if (texto.isEmpty()) {
        co_await _apagarIgnorando(nome);
        co_return;
    }
    co_await gravarSegredo(nome, std::move(texto));
}

QCoro::Task<> Store::salvarConteudoDaFila(QString filaId, QString texto) {
    co_await gravarSegredo(ch::cofrePromptQueueContent +
                               digest(chaveDoDonoDasTarefas() + QLatin1Char('|') + filaId),
                           std::move(texto));
}
