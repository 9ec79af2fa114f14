/*
 * Keeps the list of agent profiles in memory and mirrors it as one JSON array in the settings
 * store. Loading parses that array and ties project-scoped profiles that lack an identity to a
 * project hash found by name. Lookups filter the list by account and by that same hash, then match
 * an id or a name. Saving and removing change the list first and then share one write step, which
 * puts the previous list back when the write fails. Text that could not be parsed is held until
 * that write step has copied it to a file.
 */
#include "llm/perfis_agente.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/projetos/projeto.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Accounts are compared in this form, so " Ana@X " and "ana@x" are the same account; the stored
// spelling is left as typed.
QString chaveDeConta(const QString& conta) {
    return conta.trimmed().toLower();
}

// A missing key reads as an empty string, so callers test isEmpty() rather than the presence of
// the key.
QString texto(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

// ---- One profile

PerfilAgente::PerfilAgente() : criadoEm(relogio::agoraMs()), atualizadoEm(criadoEm) {}

// A user-scoped profile needs only the account to match. A project-scoped one also needs a
// non-empty identity: without that test, a profile still waiting for its project would match any
// conversation whose project is unknown, since both sides would be empty.
bool PerfilAgente::aplicavel(const QString& outraConta, const QString& identidadeDoProjeto) const {
    if (chaveDeConta(conta) != chaveDeConta(outraConta)) return false;
    if (escopo == EscopoPerfilAgente::usuario) return true;
    return !projetoId.isEmpty() && projetoId == identidadeDoProjeto;
}

// Besides setting the identity this refreshes the update time, so both the migration in carregar()
// and each salvar() count as a modification. An empty identity clears the old one.
PerfilAgente PerfilAgente::copiar(const QString& identidadeDoProjeto) const {
    PerfilAgente c = *this;
    c.projetoId = identidadeDoProjeto;
    c.atualizadoEm = relogio::agoraMs();
    return c;
}

// Optional parts are left out instead of written empty, and fromJson() relies on that: an absent
// tool list means no restriction, while an empty array means no tools.
Json PerfilAgente::toJson() const {
    Json o = Json::object();
    o["id"] = json::js(id);
    o["nome"] = json::js(nome);
    o["cor"] = cor;
    o["descricao"] = json::js(descricao);
    o["modo_modelo"] = modoModelo == ModeloPerfilAgente::fixo ? "fixo" : "herdar";
    o["provedor_id"] = json::js(provedorId);
    o["modelo"] = json::js(modelo);
    o["escopo"] = escopo == EscopoPerfilAgente::projeto ? "projeto" : "usuario";
    o["projeto"] = json::js(projeto);
    if (!projetoId.isEmpty()) o["projeto_id"] = json::js(projetoId);
    if (ferramentasPermitidas) {
        Json lista = Json::array();
        for (const QString& f : *ferramentasPermitidas)
            lista.push_back(json::js(f));
        o["ferramentas_permitidas"] = std::move(lista);
    }
    o["system_prompt"] = json::js(systemPrompt);
    o["injetar_agents_md"] = injetarAgentsMd;
    o["conta"] = json::js(conta);
    if (!destinoDescoberto.isEmpty()) {
        Json d = Json::object();
        for (auto it = destinoDescoberto.cbegin(); it != destinoDescoberto.cend(); ++it)
            d[json::utf8(it.key())] = json::js(it.value());
        o["destino_descoberto"] = std::move(d);
    }
    o["criado_em"] = criadoEm;
    o["atualizado_em"] = atualizadoEm;
    return o;
}

// Starts from a default profile, so an absent colour or time keeps the constructor's value.
// Unknown texts for the mode and the scope fall back to "herdar" and "usuario" without an error.
PerfilAgente PerfilAgente::fromJson(const Json& m) {
    PerfilAgente p;
    p.id = texto(m, "id");
    p.nome = texto(m, "nome");
    p.cor = json::inteiroTruncado(m, "cor").value_or(p.cor);
    p.descricao = texto(m, "descricao");
    p.modoModelo = texto(m, "modo_modelo") == u"fixo" ? ModeloPerfilAgente::fixo : ModeloPerfilAgente::herdar;
    p.provedorId = texto(m, "provedor_id");
    p.modelo = texto(m, "modelo");
    p.escopo = texto(m, "escopo") == u"projeto" ? EscopoPerfilAgente::projeto : EscopoPerfilAgente::usuario;
    p.projeto = texto(m, "projeto");
    p.projetoId = texto(m, "projeto_id");
    // The presence of the key is what counts. An explicit null becomes an empty list, hence no
    // tools, and not the unrestricted state that an absent key gives. Repeated names are kept
    // once, in their first position.
    if (m.contains("ferramentas_permitidas")) {
        const Json& f = m["ferramentas_permitidas"];
        QStringList lista;
        if (!f.is_null()) {
            if (!f.is_array()) throw json::ErroDeFormato("ferramentas_permitidas não é uma lista");
            for (const Json& item : f) {
                const QString nome = json::formaDeTexto(item);
                if (!lista.contains(nome)) lista << nome;
            }
        }
        p.ferramentasPermitidas = lista;
    }
    p.systemPrompt = texto(m, "system_prompt");
    const Json* injetar = json::campo(m, "injetar_agents_md");
    // Only an explicit false turns this off; a missing key or a value of another type leaves it
    // on.
    p.injetarAgentsMd = !(injetar && injetar->is_boolean() && !injetar->get<bool>());
    p.conta = texto(m, "conta");
    if (const Json* d = json::campo(m, "destino_descoberto")) {
        if (!d->is_object()) throw json::ErroDeFormato("destino_descoberto não é um mapa");
        // Just these three keys are read back, and a value that is not a string is passed over. A
        // container of the wrong kind does throw.
        for (const char* chave : {"projeto_id", "mcp_slug", "origem"}) {
            const auto it = d->find(chave);
            if (it != d->end() && it->is_string())
                p.destinoDescoberto.insert(QLatin1String(chave), json::qs(*it));
        }
    }
    p.criadoEm = json::inteiroTruncado(m, "criado_em").value_or(p.criadoEm);
    p.atualizadoEm = json::inteiroTruncado(m, "atualizado_em").value_or(p.atualizadoEm);
    return p;
}

// Built from toJson() so both share one format. Account, scope, project and times stay out. The
// contains() test keeps an absent tool list absent; indexing without it would add a null, which
// fromJson() reads as no tools.
Json PerfilAgente::snapshot() const {
    Json o = toJson();
    Json s = Json::object();
    for (const char* chave : {"id", "nome", "cor", "descricao", "modo_modelo", "provedor_id", "modelo",
                              "ferramentas_permitidas", "system_prompt", "injetar_agents_md"})
        if (o.contains(chave)) s[chave] = o[chave];
    return s;
}

// ---- Project identity

namespace {

// Local paths absolute and clean; others with forward slashes, Windows ones lower-cased.
QString caminhoCanonicoDoPerfil(const Projeto& p) {
    // The result feeds the identity hash, so any change in this normalisation changes the identity
    // of existing projects. A relative local path is resolved against the current directory of the
    // process. Paths that look like Windows ones skip that step, because on another system they
    // would be taken as relative and get that directory in front.
    const QString caminho = p.caminho.trimmed();
    const bool windows = projeto::caminhoPareceWindows(caminho);
    if (p.onde == u"local" && !caminho.isEmpty() && !windows)
        return QDir::cleanPath(QDir::current().absoluteFilePath(caminho));
    QString normal = caminho;
    normal.replace(u'\\', u'/');
    if (!normal.isEmpty()) normal = QDir::cleanPath(normal);
    return windows ? normal.toLower() : normal;
}

} // namespace

// Kept apart from the project's own identities: profiles stored with it must keep matching.
QString perfis_agente::identidadeEstavelPerfilProjeto(const Projeto& p) {
    // The order of the fields, the separator and the lower-casing are all part of the stored
    // identity. The separator keeps neighbouring fields apart: without it "ab" followed by "c"
    // would hash like "a" followed by "bc".
    const QString partes = QStringList{p.onde,
                                       p.dono.trimmed().toLower(),
                                       p.host.trimmed().toLower(),
                                       p.usuario.trimmed().toLower(),
                                       QString::number(p.porta),
                                       caminhoCanonicoDoPerfil(p)}
                               .join(QChar(0x1F));
    return QString::fromLatin1(QCryptographicHash::hash(partes.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Names are compared trimmed but with case. Two entries that share a name and an identity count as
// one project; two with different identities give no answer, so a profile is not tied to an
// arbitrary one of them.
std::optional<QString> perfis_agente::_identidadeUnicaPorNome(const QList<Projeto>& projetos,
                                                              const QString& nome) {
    const QString alvo = nome.trimmed();
    if (alvo.isEmpty()) return std::nullopt;
    QStringList identidades;
    for (const Projeto& p : projetos) {
        if (p.nome.trimmed() != alvo) continue;
        const QString id = identidadeEstavelPerfilProjeto(p);
        if (!identidades.contains(id)) identidades << id;
    }
    if (identidades.size() != 1) return std::nullopt;
    return identidades.first();
}

// ---- The registry

PerfisAgente::PerfisAgente(AnfitriaoDosPerfis& anfitriao) : _anfitriao(anfitriao) {}

// Replaces whatever was in memory. An absent or blank stored text is an empty list, not an error,
// and leaves nothing to copy aside.
void PerfisAgente::carregar() {
    _perfis.clear();
    _ilegivel.reset();
    const std::optional<QString> guardado = _anfitriao.store().perfisAgente();
    if (!guardado || guardado->trimmed().isEmpty()) return;
    try {
        const Json lista = json::ler(*guardado);
        if (!lista.is_array()) throw json::ErroDeFormato("perfis_agente não é uma lista");
        // Profiles are gathered in a local list and assigned only after the whole array has been
        // read. Entries that are not objects, or lack an id or a name, are skipped; an exception
        // from fromJson() instead makes the whole text count as unreadable.
        QList<PerfilAgente> lidos;
        bool migrou = false;
        for (const Json& item : lista) {
            if (!item.is_object()) continue;
            PerfilAgente p = PerfilAgente::fromJson(item);
            if (p.id.isEmpty() || p.nome.isEmpty()) continue;
            // Profiles stored without a project identity get one here, if the name leads to
            // exactly one project. Otherwise they stay in the list but apply to no conversation
            // until a later load or save resolves them.
            if (p.escopo == EscopoPerfilAgente::projeto && p.projetoId.isEmpty()) {
                if (const auto id =
                        perfis_agente::_identidadeUnicaPorNome(_anfitriao.projetos().todos(), p.projeto)) {
                    p = p.copiar(*id);
                    migrou = true;
                }
            }
            lidos << p;
        }
        _perfis = lidos;
        if (migrou) {
            Json saida = Json::array();
            for (const PerfilAgente& p : _perfis)
                saida.push_back(p.toJson());
            // The write runs detached, so loading does not wait for it. The lambda captures
            // nothing and takes the host and the text as parameters: those live in the coroutine
            // frame, whereas captures would die with the temporary lambda. The host is held by
            // reference and must outlive the write.
            assincrono::soltar(
                [](AnfitriaoDosPerfis& anfitriao, QString texto) -> QCoro::Task<> {
                    co_await anfitriao.store().setPerfisAgente(texto);
                }(_anfitriao, QString::fromStdString(json::compacto(saida))),
                QStringLiteral("[perfis] migração não gravada: "));
        }
    } catch (const std::exception& e) {
        // The list stays empty, but its text is kept: the next save copies it aside
        // instead of silently replacing every stored profile.
        _perfis.clear();
        _ilegivel = *guardado;
        depuracao::escrever(QStringLiteral("[perfis] lista ilegível: ") + QString::fromUtf8(e.what()));
    }
}

// An unknown or ambiguous project name becomes an empty identity, which leaves only the
// user-scoped profiles of the account.
QList<PerfilAgente> PerfisAgente::paraContexto(const QString& conta, const QString& projeto) const {
    const QString identidade =
        perfis_agente::_identidadeUnicaPorNome(_anfitriao.projetos().todos(), projeto).value_or(QString());
    QList<PerfilAgente> aplicaveis;
    for (const PerfilAgente& p : _perfis)
        if (p.aplicavel(conta, identidade)) aplicaveis << p;
    return aplicaveis;
}

// Id and name are tested together, ignoring case, and the first hit in list order wins. A user
// profile and a project profile may share a name, since salvar() checks duplicates within one
// scope; the earlier one in the list is then returned.
std::optional<PerfilAgente> PerfisAgente::resolver(const QString& chave, const QString& conta,
                                                   const QString& projeto) const {
    const QString alvo = chave.trimmed().toLower();
    if (alvo.isEmpty()) return std::nullopt;
    for (const PerfilAgente& p : paraContexto(conta, projeto))
        if (p.id.toLower() == alvo || p.nome.trimmed().toLower() == alvo) return p;
    return std::nullopt;
}

// Gives an empty text when no profile applies, so the prompt does not mention an option that does
// not exist. Names and ids are listed because resolver() accepts either.
QString PerfisAgente::instrucaoPara(const QString& conta, const QString& projeto) const {
    const QList<PerfilAgente> perfis = paraContexto(conta, projeto);
    if (perfis.isEmpty()) return {};
    QStringList linhas;
    for (const PerfilAgente& p : perfis) {
        QString linha = u"- "_qs + p.nome + u" (perfil: "_qs + p.id + u")"_qs;
        if (!p.descricao.trimmed().isEmpty()) linha += u": "_qs + p.descricao.trimmed();
        linhas << linha;
    }
    return u"Perfis de trabalhadores disponíveis para esta conversa:\n"_qs + linhas.join(u'\n') +
           u"\nQuando a pessoa pedir um deles, envie o nome ou id no campo `perfil` de "
           u"`delegar_em_segundo_plano`. Sem pedido explícito, delegue sem perfil."_qs;
}

// All checks run before the list is touched, so a rejected profile leaves no trace. The parameter
// is taken by value because a coroutine may outlive the caller's object.
QCoro::Task<> PerfisAgente::salvar(PerfilAgente perfil) {
    if (perfil.nome.trimmed().isEmpty()) throw json::ErroDeFormato("nome vazio");
    const bool deProjeto = perfil.escopo == EscopoPerfilAgente::projeto;
    if (deProjeto && perfil.projeto.trimmed().isEmpty()) throw json::ErroDeFormato("projeto vazio");
    QString identidade;
    // An identity already in the profile wins over the name, which lets a profile be saved even
    // when several projects share that name. User-scoped profiles end up with an empty identity
    // whatever they came with.
    if (deProjeto) {
        identidade = perfil.projetoId.trimmed();
        if (identidade.isEmpty()) {
            const auto unica =
                perfis_agente::_identidadeUnicaPorNome(_anfitriao.projetos().todos(), perfil.projeto);
            if (!unica) throw json::ErroDeFormato("projeto ambíguo");
            identidade = *unica;
        }
    }
    if (perfil.modoModelo == ModeloPerfilAgente::fixo &&
        (perfil.provedorId.trimmed().isEmpty() || perfil.modelo.trimmed().isEmpty()))
        throw json::ErroDeFormato("modelo fixo incompleto");
    const PerfilAgente novo = perfil.copiar(identidade);
    const QString conta = chaveDeConta(novo.conta);
    const QString nome = novo.nome.trimmed().toLower();
    // The same id is exempt, so a profile can be saved again under its own name. A clash needs the
    // same account, scope and project: two projects may each have a profile called "Revisor".
    for (const PerfilAgente& p : _perfis)
        if (p.id != novo.id && chaveDeConta(p.conta) == conta && p.escopo == novo.escopo &&
            p.projetoId == novo.projetoId && p.nome.trimmed().toLower() == nome)
            throw json::ErroDeFormato("nome duplicado");

    // Taken before the change, as this is what _gravar() restores on failure. An existing id is
    // replaced in place, keeping its position, which matters to resolver(); a new one goes to the
    // end.
    QList<PerfilAgente> anteriores = _perfis;
    bool trocou = false;
    for (PerfilAgente& p : _perfis)
        if (p.id == novo.id) {
            p = novo;
            trocou = true;
            break;
        }
    if (!trocou) _perfis << novo;
    co_await _gravar(std::move(anteriores));
}

// An unknown id returns false without writing or emitting mudou(). A failed write throws, with the
// removed profile back in the list.
QCoro::Task<bool> PerfisAgente::remover(QString id) {
    QList<PerfilAgente> anteriores = _perfis;
    const auto removidos = _perfis.removeIf([&](const PerfilAgente& p) { return p.id == id; });
    if (removidos == 0) co_return false;
    co_await _gravar(std::move(anteriores));
    co_return true;
}

// Expects _perfis to hold the new state already and `anteriores` the state before it. Each failure
// that it handles restores the latter before throwing.
QCoro::Task<> PerfisAgente::_gravar(QList<PerfilAgente> anteriores) {
    Json lista = Json::array();
    for (const PerfilAgente& p : _perfis)
        lista.push_back(p.toJson());
    // The copy must come before the store write, which overwrites the only other place where the
    // unreadable text lives.
    if (_ilegivel) {
        const QString copia = pastas::noSuporte(u"perfis_agente.ilegivel-"_qs +
                                                QString::number(relogio::agoraMs()) + u".json"_qs);
        QDir().mkpath(pastas::suporteDoApp());
        QSaveFile arquivo(copia);
        // The steps are chained so that the first failure stops the rest. Permissions come last
        // because the file appears under its final name only with commit().
        const bool copiou = arquivo.open(QIODevice::WriteOnly) && arquivo.write(_ilegivel->toUtf8()) >= 0 &&
                            arquivo.commit() &&
                            QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!copiou) {
            _perfis = anteriores;
            throw ErroDeEstado(QStringLiteral("Não foi possível guardar a lista de perfis ilegível."));
        }
        _copiaDoIlegivel = copia;
        // Cleared only once the copy is complete: a failed copy is tried again at the next save,
        // and a store failure further down does not lead to a second copy.
        _ilegivel.reset();
        depuracao::escrever(u"[perfis] lista ilegível copiada para "_qs + copia);
    }
    bool gravou = false;
    // The store can fail by throwing or by returning false; both paths must roll back.
    try {
        gravou = co_await _anfitriao.store().setPerfisAgente(QString::fromStdString(json::compacto(lista)));
    } catch (...) {
        _perfis = anteriores;
        throw;
    }
    if (!gravou) {
        // Memory follows the disk: a list nobody could store must not look saved.
        _perfis = anteriores;
        throw ErroDeEstado(QStringLiteral("Não foi possível gravar os perfis de agente."));
    }
    // Reached only after the store has confirmed the write, so listeners see a list that is both
    // in memory and stored.
    Q_EMIT mudou();
}
