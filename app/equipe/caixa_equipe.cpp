#include "equipe/caixa_equipe.h"

#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_erro.h"
#include "equipe/equipe_estado.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace caixa_equipe {

QString textoSemMarcacao(const QString& texto) {
    static const QRegularExpression link(uR"(\[([^\]]+)\]\([^)]*\))"_s);
    static const QRegularExpression marcas(uR"([*_`~]+)"_s);
    static const QRegularExpression titulo(uR"(^#+\s*)"_s, QRegularExpression::MultilineOption);
    static const QRegularExpression brancos(uR"(\s+)"_s);
    QString t = texto;
    t.replace(link, u"\\1"_s);
    t.remove(marcas);
    t.remove(titulo);
    t.replace(brancos, u" "_s);
    return t.trimmed();
}

qint64 naoLidasDaEquipe(const CaixaDaEquipe& caixa, const EquipeEstado& estado) {
    if (caixa.carregada()) return caixa.naoLidas() + estado.convites().size();
    return estado.naoLidas();
}

contador_nao_lidas::FonteDoContador fonteDoContador(CaixaDaEquipe& caixa, EquipeEstado& estado) {
    return {
        [&caixa, &estado] { return int(std::clamp<qint64>(naoLidasDaEquipe(caixa, estado), 0, 1'000'000)); },
        [&caixa, &estado](std::function<void()> aoMudar) {
            return QList{QObject::connect(&caixa, &CaixaDaEquipe::mudou, &caixa, aoMudar),
                         QObject::connect(&estado, &EquipeEstado::mudou, &estado, aoMudar)};
        }};
}

} // namespace caixa_equipe

namespace {

[[noreturn]] void malformada(const std::string& motivo) {
    throw json::ErroDeFormato("resposta da caixa da equipe: " + motivo);
}

// A key that is present and not null must hold this kind of value.
void exigir(const Json& mapa, const char* chave, bool (*tipo)(const Json&), const char* nome) {
    if (const Json* v = json::campo(mapa, chave); v && !tipo(*v))
        malformada(std::string("\"") + chave + "\" não é " + nome + ": " + v->dump());
}

bool ehNumero(const Json& v) {
    return v.is_number() && (!v.is_number_float() || std::isfinite(v.get<double>()));
}
bool ehObjeto(const Json& v) {
    return v.is_object();
}
bool ehLista(const Json& v) {
    return v.is_array();
}

qint64 inteiro(const Json& v) {
    if (v.is_number_integer()) return v.is_number_unsigned() ? qint64(v.get<quint64>()) : v.get<qint64>();
    return qint64(std::trunc(v.get<double>()));
}

// The room objects of an answer, each checked for what the inbox reads of it.
QList<ConversaDaCaixa> salasDe(const Json& resposta) {
    QList<ConversaDaCaixa> salas;
    exigir(resposta, "conversas", ehLista, "uma lista");
    const Json* lista = json::campo(resposta, "conversas");
    if (!lista) return salas;
    for (const Json& s : *lista) {
        if (!s.is_object()) continue;
        if (!json::campo(s, "id")) malformada("uma conversa sem \"id\"");
        exigir(s, "nao_lidas", ehNumero, "um número");
        exigir(s, "ultima", ehObjeto, "um objeto");
        exigir(s, "pessoas", ehLista, "uma lista");
        exigir(s, "atividade", ehNumero, "um número");
        exigir(s, "criada_em", ehNumero, "um número");
        if (const Json* u = json::campo(s, "ultima")) exigir(*u, "quando", ehNumero, "um número");
        salas << ConversaDaCaixa{s};
    }
    return salas;
}

QString fotoDe(const ConversaDaCaixa& sala, const QString& autorId) {
    for (const Json& p : sala.pessoas())
        if (const Json* id = json::campo(p, "id"); id && json::formaDeTexto(*id) == autorId) {
            const Json* foto = json::campo(p, "foto");
            return foto ? json::formaDeTexto(*foto) : QString();
        }
    return {};
}

ChegadaNaCaixa chegadaDe(const ConversaDaCaixa& sala, const Json& ultima) {
    const auto texto = [&](const char* chave) {
        const Json* v = json::campo(ultima, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    ChegadaNaCaixa c;
    c.sala = sala;
    c.autor = texto("autor");
    c.autorId = texto("autor_id");
    c.foto = sala.tipo() == u"direta" ? sala.foto() : fotoDe(sala, c.autorId);
    c.texto = caixa_equipe::textoSemMarcacao(texto("texto"));
    if (const Json* q = json::campo(ultima, "quando")) c.quando = inteiro(*q);
    return c;
}

} // namespace

CaixaDaEquipe::~CaixaDaEquipe() {
    QObject::disconnect(_ouvinteDaConta);
}

void CaixaDaEquipe::ligar() {
    if (_ligada) return;
    _ligada = true;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        _ouvinteDoApp = connect(app, &QGuiApplication::applicationStateChanged, this,
                                &CaixaDaEquipe::_aoMudarEstadoDoApp);
    if (app_state::ContaDeSync* conta = app_state::contaDeSync())
        _ouvinteDaConta = conta->aoMudarConta([this] { _contaMudou(); });
    _contaMudou();
}

void CaixaDaEquipe::_aoMudarEstadoDoApp(Qt::ApplicationState estado) {
    _emPrimeiroPlano = estado == Qt::ApplicationActive;
}

void CaixaDaEquipe::_contaMudou() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    const QString id = sync ? sync->idDaConta() : QString();
    const std::optional<QString> conta = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    if (conta == _conta) return;
    _conta = conta;
    _salas.clear();
    _convites.clear();
    _naoLidas = 0;
    _carregada = false;
    _seq = 0;
    _ultimaVista.clear();
    Q_EMIT mudou();
    _reiniciar();
}

void CaixaDaEquipe::_reiniciar() {
    ++_geracao;
    // A loop waiting to try again sees at once that it is stale.
    Q_EMIT despertou();
    if (_conta) assincrono::soltar(_laco(_geracao), u"[equipe] caixa: "_s);
}

QCoro::Task<> CaixaDaEquipe::_laco(int geracao) {
    QPointer<CaixaDaEquipe> eu(this);
    ++_lacosAtivos;
    const auto fim = qScopeGuard([eu, this] {
        if (eu) --_lacosAtivos;
    });
    int falhas = 0;
    while (eu && geracao == _geracao && _conta) {
        bool falhou = false;
        try {
            const ConsultaDaEquipe consulta{{u"desde"_s, QString::number(_seq)},
                                            {u"espera"_s, _carregada ? QString::number(kEsperaSeg) : u"0"_s}};
            auto pedindo = EquipeApi::pedir("GET", u"/caixa"_s, std::nullopt, kPrazoMs, consulta);
            const Json resposta = co_await std::move(pedindo);
            if (!eu || geracao != _geracao) co_return;
            aplicar(resposta);
            falhas = 0;
        } catch (const LlmException& e) {
            if (!eu || geracao != _geracao) co_return;
            // No access to the inbox (or none on this server): quiet until restarted.
            if (e.status == 401 || e.status == 404) co_return;
            falhou = true;
        } catch (const std::exception&) {
            if (!eu || geracao != _geracao) co_return;
            falhou = true;
        }
        if (!falhou) continue;
        ++falhas;
        co_await _esperar(falhas <= 5 ? 2'000LL * falhas : 20'000LL);
    }
}

QCoro::Task<> CaixaDaEquipe::_esperar(qint64 ms) {
    relogio::Temporizador prazo;
    connect(&prazo, &relogio::Temporizador::disparou, this, &CaixaDaEquipe::despertou);
    prazo.iniciar(ms);
    QPointer<CaixaDaEquipe> eu(this);
    ++_esperando;
    co_await qCoro(this, &CaixaDaEquipe::despertou);
    if (eu) --_esperando;
}

void CaixaDaEquipe::aplicar(const Json& resposta) {
    if (!resposta.is_object()) malformada("não é um objeto");
    // Everything is read and checked before anything changes: a malformed answer raises no
    // notice and marks no message seen.
    const QList<ConversaDaCaixa> salas = salasDe(resposta);
    exigir(resposta, "convites", ehLista, "uma lista");
    exigir(resposta, "nao_lidas", ehNumero, "um número");
    exigir(resposta, "seq", ehNumero, "um número");
    QList<Json> convites;
    if (const Json* lista = json::campo(resposta, "convites"))
        for (const Json& c : *lista)
            if (c.is_object()) convites << c;

    const bool jaCarregada = _carregada;
    QHash<QString, QString> vistas = _ultimaVista;
    QList<ChegadaNaCaixa> chegadas;
    for (const ConversaDaCaixa& sala : salas) {
        const std::optional<Json> ultima = sala.ultima();
        const Json* idDaUltima = ultima ? json::campo(*ultima, "id") : nullptr;
        const QString ultimaId = idDaUltima ? json::formaDeTexto(*idDaUltima) : QString();
        const QString id = sala.id();
        const std::optional<QString> anterior =
            vistas.contains(id) ? std::optional<QString>(vistas.value(id)) : std::nullopt;
        vistas.insert(id, ultimaId);
        if (!jaCarregada || !ultima || ultimaId.isEmpty() || anterior == ultimaId) continue;
        if (const Json* minha = json::campo(*ultima, "minha"); minha && *minha == true) continue;
        if (sala.silenciada() || (salaAberta && *salaAberta == id)) continue;
        const Json* naoLidas = json::campo(sala.sala, "nao_lidas");
        if (!naoLidas || inteiro(*naoLidas) <= 0) continue;
        chegadas << chegadaDe(sala, *ultima);
    }

    _ultimaVista = std::move(vistas);
    for (const ChegadaNaCaixa& c : std::as_const(chegadas)) {
        if (_emPrimeiroPlano)
            Q_EMIT chegouEmFrente(c);
        else
            assincrono::soltar(_avisarDesktop(c), u"[equipe] aviso no desktop: "_s);
    }
    _salas = salas;
    _convites = std::move(convites);
    const Json* total = json::campo(resposta, "nao_lidas");
    _naoLidas = total ? inteiro(*total) : 0;
    if (const Json* seq = json::campo(resposta, "seq")) _seq = inteiro(*seq);
    _carregada = true;
    Q_EMIT mudou();
}

AvisoDaChegada CaixaDaEquipe::avisoNoDesktop(const ChegadaNaCaixa& chegada) {
    const QString nome = chegada.sala.tipo() == u"direta" ? QString() : chegada.sala.nome();
    AvisoDaChegada a;
    a.titulo = nome.isEmpty() ? chegada.autor : nome;
    a.corpo = nome.isEmpty() ? chegada.texto : chegada.autor + u": "_s + chegada.texto;
    a.id = Notificacoes::idDaSala(chegada.sala.id());
    return a;
}

QCoro::Task<> CaixaDaEquipe::_avisarDesktop(ChegadaNaCaixa chegada) {
    QPointer<CaixaDaEquipe> eu(this);
    const std::optional<QString> conta = _conta;
    const int geracao = _geracao;
    std::optional<QByteArray> foto;
    if (!chegada.foto.isEmpty()) {
        auto buscando = _anfitriao.fotoDoAviso(chegada.foto);
        foto = co_await std::move(buscando);
    }
    // Dropped when the account changed, the inbox restarted or the window came forward.
    if (!eu || _conta != conta || _geracao != geracao || _emPrimeiroPlano || !_conta) co_return;
    const AvisoDaChegada aviso = avisoNoDesktop(chegada);
    RemetenteDoAviso remetente;
    remetente.nome = chegada.autor;
    remetente.chave = chegada.autorId + u':' + chegada.foto;
    remetente.foto = foto;
    auto tocar = [eu, conta, chegada] {
        if (!eu || eu->_conta != conta) return;
        eu->_anfitriao.tocarNoDesktop();
        Q_EMIT eu->avisoTocado(chegada);
    };
    auto notificando = _anfitriao.notificarNoDesktop(aviso.corpo, aviso.titulo, aviso.id, remetente, tocar);
    co_await std::move(notificando);
}

std::optional<ConversaDaCaixa> CaixaDaEquipe::porId(const QString& salaId) const {
    for (const ConversaDaCaixa& s : _salas)
        if (s.id() == salaId) return s;
    return std::nullopt;
}

std::optional<ConversaDaCaixa> CaixaDaEquipe::compartilhadaDe(const QString& conversaId) const {
    if (conversaId.isEmpty()) return std::nullopt;
    if (conversaId.startsWith(u"sala_")) {
        const std::optional<ConversaDaCaixa> sala = porId(conversaId.mid(5));
        if (sala && sala->compartilhamentoAtivo()) return sala;
        return std::nullopt;
    }
    for (const ConversaDaCaixa& s : _salas)
        if (s.tipo() == u"ia" && s.compartilhamentoAtivo() && s.origem() == conversaId) return s;
    return std::nullopt;
}

QList<ConversaDaCaixa> CaixaDaEquipe::compartilhadasParaChats(const QSet<QString>& listadas) const {
    QList<ConversaDaCaixa> r;
    for (const ConversaDaCaixa& s : _salas) {
        if (s.tipo() != u"ia" || s.arquivada()) continue;
        const QString origem = s.origem();
        if (!origem.isEmpty() && listadas.contains(origem)) continue;
        if (listadas.contains(u"sala_"_s + s.id())) continue;
        r << s;
    }
    return r;
}

void CaixaDaEquipe::dispose() {
    _conta.reset();
    ++_geracao;
    Q_EMIT despertou();
    QObject::disconnect(_ouvinteDaConta);
    QObject::disconnect(_ouvinteDoApp);
    _ouvinteDaConta = {};
    _ouvinteDoApp = {};
}
