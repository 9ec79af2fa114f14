// The permission model and its storage: doors, levels, presets, the scope rule, the
// stored form of a scope and the operations that change it. The checks that tools call
// live in permissoes_checagens.cpp.

#include "core/permissoes/permissoes.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/texto/redator.h"
#include "data/store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct InfoDaCapacidade {
    Capacidade capacidade;
    const char16_t* id;
    const char16_t* nome;
    Permissao padrao;
};

constexpr InfoDaCapacidade kCapacidades[] = {
    {Capacidade::terminalLocal, u"terminal_local", u"Terminal deste computador", Permissao::negar},
    {Capacidade::terminalSsh, u"terminal_ssh", u"Terminal por SSH", Permissao::negar},
    {Capacidade::redeExterna, u"rede_externa", u"Rede externa em tarefas", Permissao::perguntar},
    {Capacidade::navegador, u"navegador", u"Navegador integrado", Permissao::perguntar},
    {Capacidade::aplicativos, u"aplicativos", u"Navegador e programas externos", Permissao::perguntar},
    {Capacidade::controleAparelho, u"controle_aparelho", u"Controle do computador e celular",
     Permissao::negar},
    {Capacidade::arquivos, u"arquivos", u"Arquivos", Permissao::perguntar},
    {Capacidade::controleRemoto, u"controle_remoto", u"Controle remoto pelo celular", Permissao::negar},
    {Capacidade::mcp, u"mcp", u"Ferramentas MCP", Permissao::perguntar},
    {Capacidade::agentes, u"agentes", u"Agentes em segundo plano", Permissao::permitir},
    {Capacidade::obsidian, u"obsidian", u"Notas do Obsidian", Permissao::perguntar},
    {Capacidade::mensagens, u"mensagens", u"Mensagens (WhatsApp e outros)", Permissao::perguntar},
};

const InfoDaCapacidade& infoDe(Capacidade c) {
    return kCapacidades[static_cast<int>(c)];
}

// A door that stays closed when a stored preset is filled in: an older state set to full
// access never opened it.
bool fechadaQuandoNova(Capacidade c) {
    return c == Capacidade::controleAparelho;
}

Json jsonDe(const QString& t) {
    return json::js(t);
}

// The text form a stored value is read through; a missing value reads "null".
QString textoDoValor(const Json* v) {
    if (!v) return u"null"_s;
    return json::formaDeTexto(*v);
}

// The first preset whose levels equal every stored entry of a known door; only when the
// stored levels name the local terminal at all.
std::optional<Politica> atalhoDasSalvas(const QMap<QString, Permissao>& salvas) {
    if (!salvas.contains(u"terminal_local"_s)) return std::nullopt;
    for (Politica p : PoliticaInfo::todas()) {
        const auto portas = PoliticaInfo::portas(p);
        bool igual = true;
        for (auto it = salvas.cbegin(); it != salvas.cend() && igual; ++it)
            if (const auto c = CapacidadeInfo::deId(it.key())) igual = portas.value(*c) == it.value();
        if (igual) return p;
    }
    return std::nullopt;
}

std::optional<Politica> politicaDoEstado(const EstadoPermissoes& e) {
    for (Politica p : PoliticaInfo::todas()) {
        const auto portas = PoliticaInfo::portas(p);
        bool casa = true;
        for (Capacidade c : CapacidadeInfo::todas()) {
            const QString id = CapacidadeInfo::id(c);
            const Permissao nivel = e.portas.value(id, CapacidadeInfo::padrao(c));
            if (nivel == portas.value(c)) continue;
            if (e.atalho == p && e.novasFechadas.contains(id) && nivel == CapacidadeInfo::padrao(c)) continue;
            casa = false;
            break;
        }
        if (casa) return p;
    }
    return std::nullopt;
}

void esquecerLembradas(EstadoPermissoes& e, Capacidade c) {
    const QString prefixo = CapacidadeInfo::id(c) + u'|';
    e.sempre.removeIf([&](const QString& s) { return s.startsWith(prefixo); });
}

// A request whose first word removes files, or that hands a script to an interpreter
// inline, is remembered as itself: its first two words say nothing of what it touches.
bool exigeAssinaturaInteira(const QStringList& palavras) {
    static const QSet<QString> remocoes = {u"rm"_s,    u"rmdir"_s, u"unlink"_s,
                                           u"shred"_s, u"del"_s,   u"erase"_s};
    static const QSet<QString> codigoEmLinha = {u"-c"_s, u"-e"_s, u"--eval"_s, u"--command"_s, u"-command"_s};
    if (palavras.isEmpty()) return false;
    QString primeira = palavras.first().toLower();
    primeira = primeira.mid(std::max(primeira.lastIndexOf(u'/'), primeira.lastIndexOf(u'\\')) + 1);
    if (remocoes.contains(primeira)) return true;
    return palavras.size() > 1 && codigoEmLinha.contains(palavras.at(1).toLower());
}

// A stable decimal hash (64-bit FNV-1a over the UTF-16 code units).
QString hashEstavel(const QString& texto) {
    quint64 h = 14695981039346656037ull;
    for (const QChar c : texto) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    return QString::number(h);
}

} // namespace

// ---- Kinds

namespace CapacidadeInfo {

const QList<Capacidade>& todas() {
    static const QList<Capacidade> lista = [] {
        QList<Capacidade> l;
        for (const InfoDaCapacidade& i : kCapacidades)
            l << i.capacidade;
        return l;
    }();
    return lista;
}

QString id(Capacidade c) {
    return QString::fromUtf16(infoDe(c).id);
}

QString nome(Capacidade c) {
    return QString::fromUtf16(infoDe(c).nome);
}

Permissao padrao(Capacidade c) {
    return infoDe(c).padrao;
}

std::optional<Capacidade> deId(const QString& id) {
    for (const InfoDaCapacidade& i : kCapacidades)
        if (id == QStringView(i.id)) return i.capacidade;
    return std::nullopt;
}

} // namespace CapacidadeInfo

namespace PoliticaInfo {

const QList<Politica>& todas() {
    static const QList<Politica> lista = {Politica::solicitar, Politica::aprovarPorMim,
                                          Politica::acessoCompleto};
    return lista;
}

QMap<Capacidade, Permissao> portas(Politica politica) {
    QMap<Capacidade, Permissao> mapa;
    for (Capacidade c : CapacidadeInfo::todas()) {
        Permissao nivel = Permissao::perguntar;
        if (politica == Politica::acessoCompleto)
            nivel = Permissao::permitir;
        else if (politica == Politica::aprovarPorMim &&
                 (c == Capacidade::navegador || c == Capacidade::arquivos || c == Capacidade::agentes))
            nivel = Permissao::permitir;
        mapa.insert(c, nivel);
    }
    return mapa;
}

QString nome(Politica politica) {
    switch (politica) {
    case Politica::solicitar:
        return u"solicitar"_s;
    case Politica::aprovarPorMim:
        return u"aprovarPorMim"_s;
    case Politica::acessoCompleto:
        return u"acessoCompleto"_s;
    }
    return {};
}

std::optional<Politica> deNome(const QString& nome) {
    for (Politica p : todas())
        if (PoliticaInfo::nome(p) == nome) return p;
    return std::nullopt;
}

} // namespace PoliticaInfo

QString nomeDaPermissao(Permissao permissao) {
    switch (permissao) {
    case Permissao::negar:
        return u"negar"_s;
    case Permissao::perguntar:
        return u"perguntar"_s;
    case Permissao::permitir:
        return u"permitir"_s;
    }
    return {};
}

std::optional<Permissao> permissaoDeNome(const QString& nome) {
    for (Permissao p : {Permissao::negar, Permissao::perguntar, Permissao::permitir})
        if (nomeDaPermissao(p) == nome) return p;
    return std::nullopt;
}

Json RegistroDePermissao::toJson() const {
    return Json{{"c", jsonDe(capacidade)}, {"p", jsonDe(pedido)}, {"d", jsonDe(decisao)}, {"q", quando}};
}

RegistroDePermissao RegistroDePermissao::fromJson(const Json& objeto) {
    if (!objeto.is_object()) throw json::ErroDeFormato("registro de permissão não é um objeto");
    RegistroDePermissao r;
    r.capacidade = textoDoValor(json::campo(objeto, "c"));
    // A row written before the history was redacted loses its secret on the way in.
    r.pedido = RedatorDeSegredos::redigir(textoDoValor(json::campo(objeto, "p")));
    r.decisao = textoDoValor(json::campo(objeto, "d"));
    const Json* q = json::campo(objeto, "q");
    if (!q || !q->is_number()) throw json::ErroDeFormato("registro de permissão sem data");
    r.quando = q->is_number_float() ? qint64(q->get<double>()) : q->get<qint64>();
    return r;
}

SemPermissao::SemPermissao(Capacidade capacidade, const QString& detalhe)
    : std::runtime_error(QString(u"Sem permissão para \""_s + detalhe + u"\": a porta \""_s +
                                 CapacidadeInfo::nome(capacidade) + u"\" recusou."_s)
                             .toStdString()),
      capacidade(capacidade), detalhe(detalhe) {}

EstadoPermissoes::EstadoPermissoes() {
    for (Capacidade c : CapacidadeInfo::todas())
        portas.insert(CapacidadeInfo::id(c), CapacidadeInfo::padrao(c));
}

// ---- The service

QString Permissoes::_donoAtual() const {
    return _anfitriao.store().donoDasPermissoes();
}

QString Permissoes::canonico(const QString& caminho) {
    if (caminho.trimmed().isEmpty()) return {};
    const QString absoluto = QDir::cleanPath(QDir(caminho).absolutePath());
    // A path that does not exist yet (a new file) is judged by where its nearest existing
    // folder leads, so a link never carries a new file across the fence.
    QString existente = absoluto;
    QStringList resto;
    while (!QFileInfo::exists(existente)) {
        const qsizetype barra = existente.lastIndexOf(u'/');
        if (barra <= 0) return absoluto;
        resto.prepend(existente.mid(barra + 1));
        existente.truncate(barra);
    }
    const QString real = nucleo::caminhoReal(existente);
    if (real.isEmpty()) return absoluto;
    return resto.isEmpty() ? real : QDir::cleanPath(real + u'/' + resto.join(u'/'));
}

void Permissoes::carregar() {
    ++_geracao;
    _estados.clear();
    _geracaoDoStore = _anfitriao.store().aberturas();
    Q_EMIT mudou();
}

QString Permissoes::_projetoDaPolitica(const Zona& zona) {
    if (zona.donoDasPermissoes) {
        if (*zona.donoDasPermissoes != _donoAtual()) throw EdicaoEncerrada();
        return zona.projetoDasPermissoes.value_or(QString());
    }
    if (naCercaDaSinapse(zona)) return {};
    return _anfitriao.projetoAtual(zona);
}

Permissoes::EscopoDaZona Permissoes::escopoAtual(const Zona& zona) {
    if (naCercaDaSinapse(zona)) return {};
    EscopoDaZona escopo;
    escopo.projeto = _anfitriao.projetoAtual(zona);
    if (escopo.projeto.isEmpty()) return escopo;
    escopo.nome = _anfitriao.nomeDoProjetoAtual(zona).trimmed();
    return escopo;
}

EstadoPermissoes& Permissoes::_estado(const Zona& zona) {
    Store& store = _anfitriao.store();
    if (store.aberturas() != _geracaoDoStore) {
        _estados.clear();
        _geracaoDoStore = store.aberturas();
    }
    const QString projeto = _projetoDaPolitica(zona);
    const QString chave = store.chaveDasPermissoes(projeto);
    auto it = _estados.find(chave);
    if (it == _estados.end()) it = _estados.insert(chave, _lerEstado(store.lerPermissoesDoProjeto(projeto)));
    return *it;
}

EstadoPermissoes Permissoes::_lerEstado(const std::optional<QString>& texto) {
    if (!texto) return {};
    try {
        const Json raiz = json::ler(*texto);
        if (!raiz.is_object()) throw json::ErroDeFormato("estado de permissões não é um objeto");
        EstadoPermissoes e;
        QMap<QString, Permissao> salvas;
        if (const Json* portas = json::campo(raiz, "portas")) {
            if (!portas->is_object()) throw json::ErroDeFormato("portas");
            for (auto it = portas->begin(); it != portas->end(); ++it) {
                if (!it->is_string()) continue;
                if (const auto nivel = permissaoDeNome(json::qs(*it)))
                    salvas.insert(QString::fromStdString(it.key()), *nivel);
            }
        }
        for (auto it = salvas.cbegin(); it != salvas.cend(); ++it)
            e.portas.insert(it.key(), it.value());
        if (const Json* novas = json::campo(raiz, "novas_fechadas")) {
            if (!novas->is_array()) throw json::ErroDeFormato("novas_fechadas");
            for (const Json& v : *novas) {
                const QString id = json::formaDeTexto(v);
                const auto c = CapacidadeInfo::deId(id);
                const bool padrao = c && salvas.value(id) == CapacidadeInfo::padrao(*c);
                if (!salvas.contains(id) || padrao) e.novasFechadas.insert(id);
            }
        }
        const Json* atalho = json::campo(raiz, "atalho");
        e.atalho = atalho && atalho->is_string() ? PoliticaInfo::deNome(json::qs(*atalho)) : std::nullopt;
        if (!e.atalho) e.atalho = atalhoDasSalvas(salvas);
        if (e.atalho) {
            const auto portas = PoliticaInfo::portas(*e.atalho);
            for (Capacidade c : CapacidadeInfo::todas()) {
                const QString id = CapacidadeInfo::id(c);
                if (salvas.contains(id)) continue;
                if (fechadaQuandoNova(c) && portas.value(c) != CapacidadeInfo::padrao(c)) {
                    e.portas.insert(id, CapacidadeInfo::padrao(c));
                    e.novasFechadas.insert(id);
                } else {
                    e.portas.insert(id, portas.value(c));
                }
            }
        }
        if (const Json* sempre = json::campo(raiz, "sempre")) {
            if (!sempre->is_array()) throw json::ErroDeFormato("sempre");
            // An approval stored before its signature was redacted keeps no secret in clear.
            for (const Json& v : *sempre)
                e.sempre.insert(RedatorDeSegredos::redigir(json::formaDeTexto(v)).toLower());
        }
        const Json* cerca = json::campo(raiz, "cerca");
        e.cerca = cerca && cerca->is_boolean() && cerca->get<bool>();
        if (const Json* pastas = json::campo(raiz, "pastas")) {
            if (!pastas->is_array()) throw json::ErroDeFormato("pastas");
            for (const Json& v : *pastas)
                e.pastas << json::formaDeTexto(v);
        }
        if (const Json* historico = json::campo(raiz, "historico")) {
            if (!historico->is_array()) throw json::ErroDeFormato("historico");
            for (const Json& v : *historico)
                e.historico << RegistroDePermissao::fromJson(v);
        }
        return e;
    } catch (const std::exception&) {
        // Unreadable: the defaults, with nothing remembered; the next change overwrites it.
        return {};
    }
}

QString Permissoes::_textoDoEstado(const EstadoPermissoes& e) {
    // The known doors in table order, then any other key the stored state carried.
    Json portas = Json::object();
    for (Capacidade c : CapacidadeInfo::todas())
        if (const auto it = e.portas.constFind(CapacidadeInfo::id(c)); it != e.portas.cend())
            portas[json::utf8(it.key())] = json::utf8(nomeDaPermissao(it.value()));
    for (auto it = e.portas.cbegin(); it != e.portas.cend(); ++it)
        if (!CapacidadeInfo::deId(it.key()))
            portas[json::utf8(it.key())] = json::utf8(nomeDaPermissao(it.value()));
    Json novas = Json::array();
    for (const QString& id : e.novasFechadas)
        novas.push_back(jsonDe(id));
    Json sempre = Json::array();
    QStringList lembradas(e.sempre.cbegin(), e.sempre.cend());
    lembradas.sort();
    for (const QString& s : lembradas)
        sempre.push_back(jsonDe(s));
    Json pastas = Json::array();
    for (const QString& p : e.pastas)
        pastas.push_back(jsonDe(p));
    Json historico = Json::array();
    for (qsizetype i = 0; i < e.historico.size() && i < kHistoricoMaximo; ++i)
        historico.push_back(e.historico[i].toJson());
    Json raiz = Json::object();
    raiz["portas"] = portas;
    raiz["atalho"] = e.atalho ? Json(json::utf8(PoliticaInfo::nome(*e.atalho))) : Json();
    raiz["novas_fechadas"] = novas;
    raiz["sempre"] = sempre;
    raiz["cerca"] = e.cerca;
    raiz["pastas"] = pastas;
    raiz["historico"] = historico;
    return json::texto(raiz);
}

QCoro::Task<> Permissoes::_gravar(Zona zona) {
    const QString projeto = _projetoDaPolitica(zona);
    const QString texto = _textoDoEstado(_estado(zona));
    co_await _anfitriao.store().gravarPermissoesDoProjeto(projeto, texto);
    Q_EMIT mudou();
}

Permissao Permissoes::de(const Zona& zona, Capacidade capacidade) {
    const EstadoPermissoes& e = _estado(zona);
    return e.portas.value(CapacidadeInfo::id(capacidade), CapacidadeInfo::padrao(capacidade));
}

std::optional<Politica> Permissoes::politica(const Zona& zona) {
    return politicaDoEstado(_estado(zona));
}

QMap<QString, QString> Permissoes::fotografia(const Zona& zona) {
    QMap<QString, QString> mapa;
    for (Capacidade c : CapacidadeInfo::todas())
        mapa.insert(CapacidadeInfo::id(c), nomeDaPermissao(de(zona, c)));
    return mapa;
}

QStringList Permissoes::pastas(const Zona& zona) {
    return _estado(zona).pastas;
}

QList<RegistroDePermissao> Permissoes::historico(const Zona& zona) {
    return _estado(zona).historico;
}

bool Permissoes::cercaLigada(const Zona& zona) {
    return _estado(zona).cerca;
}

QCoro::Task<> Permissoes::definir(Zona zona, Capacidade capacidade, Permissao nivel) {
    EstadoPermissoes& e = _estado(zona);
    const QString id = CapacidadeInfo::id(capacidade);
    if (capacidade == Capacidade::arquivos && nivel == Permissao::negar) ++e.versaoDaEscrita;
    e.portas.insert(id, nivel);
    e.novasFechadas.remove(id);
    e.atalho = politicaDoEstado(e);
    if (nivel != Permissao::permitir) esquecerLembradas(e, capacidade);
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::aplicar(Zona zona, Politica politica) {
    EstadoPermissoes& e = _estado(zona);
    e.atalho = politica;
    e.novasFechadas.clear();
    const auto portas = PoliticaInfo::portas(politica);
    for (Capacidade c : CapacidadeInfo::todas()) {
        e.portas.insert(CapacidadeInfo::id(c), portas.value(c));
        if (portas.value(c) != Permissao::permitir) esquecerLembradas(e, c);
    }
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::bloquearTudo(Zona zona) {
    EstadoPermissoes& e = _estado(zona);
    ++e.versaoDaEscrita;
    e.atalho.reset();
    e.novasFechadas.clear();
    for (Capacidade c : CapacidadeInfo::todas())
        e.portas.insert(CapacidadeInfo::id(c), Permissao::negar);
    e.sempre.clear();
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::adicionarPasta(Zona zona, QString caminho) {
    const QString pasta = canonico(caminho);
    EstadoPermissoes& e = _estado(zona);
    if (pasta.isEmpty() || e.pastas.contains(pasta)) co_return;
    e.pastas << pasta;
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::removerPasta(Zona zona, QString caminho) {
    _estado(zona).pastas.removeAll(canonico(caminho));
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::ligarCerca(Zona zona, bool ligada) {
    _estado(zona).cerca = ligada;
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::limparHistorico(Zona zona) {
    _estado(zona).historico.clear();
    co_await _gravar(std::move(zona));
}

QCoro::Task<> Permissoes::lembrarSempre(Zona zona, Capacidade capacidade, QString pedido) {
    ContextoDeEdicao::conferir(zona);
    _estado(zona).sempre.insert(CapacidadeInfo::id(capacidade) + u'|' + assinatura(pedido));
    co_await _gravar(std::move(zona));
}

void Permissoes::_anotarNaMemoria(EstadoPermissoes& e, Capacidade capacidade, const QString& pedido,
                                  const QString& decisao) {
    // The history is kept in the preferences and shown later: a command's or a tool's
    // arguments are redacted before either.
    e.historico.prepend(RegistroDePermissao{CapacidadeInfo::id(capacidade),
                                            RedatorDeSegredos::redigir(pedido), decisao, relogio::agoraMs()});
    if (e.historico.size() > kHistoricoMaximo) e.historico.resize(kHistoricoMaximo);
}

QCoro::Task<> Permissoes::anotar(Zona zona, Capacidade capacidade, QString pedido, QString decisao) {
    _anotarNaMemoria(_estado(zona), capacidade, pedido, decisao);
    co_await _gravar(std::move(zona));
}

QString Permissoes::assinatura(const QString& pedido) {
    const QString t = pedido.trimmed();
    static const QList<QStringView> complexos = {u"&", u"|", u";", u">", u"`", u"\n", u"$("};
    const bool complexo =
        std::any_of(complexos.cbegin(), complexos.cend(), [&](QStringView s) { return t.contains(s); });
    const QStringList palavras = t.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
    // Signatures are stored with the approvals. The hash is of the whole request: a redacted
    // one could sign a longer command alike (a secret's value runs to the end of its line).
    // The two words are redacted, and lower-cased after, so no secret is kept in clear.
    if (complexo || exigeAssinaturaInteira(palavras)) return u"complex:"_s + hashEstavel(t);
    return RedatorDeSegredos::redigir(palavras.mid(0, 2).join(u' ')).toLower();
}

GeracaoDaEscrita Permissoes::geracaoDaEscritaParaTeste(const Zona& zona) {
    const EstadoPermissoes& e = _estado(zona);
    return {_geracao, _donoAtual(), e.versaoDaEscrita, _anfitriao.store().aberturas(),
            _projetoDaPolitica(zona)};
}
