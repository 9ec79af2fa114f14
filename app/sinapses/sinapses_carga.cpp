// The companions' state over time: its start, the account check, the load (cache, recovery,
// the server's answer, missions closed here, time zones, uploads, conversations), the cache
// and the edit with its revision policy.

#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/store_preferencias.h"
#include "sinapses/em_curso.h"
#include "sinapses/rotinas_no_pc.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPeriodoMs = 120'000;
const QString kTag = u"[sinapses] "_s;

void registrarFalha(const QString& onde) {
    depuracao::escrever(kTag + onde + depuracao::textoDoErro(std::current_exception()));
}

bool ehConflitoDeRevisao(const std::exception_ptr& erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const LlmException& e) {
        return e.status == 409 && e.tipo == u"sinapses_revisao"_s;
    } catch (...) {
        return false;
    }
}

// A map of text keys to values copied from a cache object; entries already in memory whose
// keys the cache lacks stay.
template <typename Mapa, typename Ler>
void juntar(Mapa& destino, const Json& cache, const char* chave, Ler ler) {
    const Json* mapa = json::campo(cache, chave);
    if (!mapa || !mapa->is_object()) return;
    for (auto it = mapa->begin(); it != mapa->end(); ++it)
        if (auto v = ler(it.value())) destino.insert(QString::fromStdString(it.key()), *v);
}

Json objetivosEmJson(const QList<Objetivo>& objetivos) {
    Json lista = Json::array();
    for (const Objetivo& o : objetivos)
        lista.push_back(o.toJson());
    return lista;
}

Json rotinasEmJson(const QList<RotinaDaSinapse>& rotinas) {
    Json lista = Json::array();
    for (const RotinaDaSinapse& r : rotinas)
        lista.push_back(r.toJson());
    return lista;
}

std::optional<QStringList> listaDeTextos(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    QStringList r;
    for (const Json& x : v)
        if (x.is_string()) r << json::qs(x);
    return r;
}

} // namespace

QString sinapses_estado::mensagemDeErroDaSinapse(const std::exception_ptr& erro) {
    return ehConflitoDeRevisao(erro)
               ? idioma::t(u"Esta Zerudad mudou em outro aparelho. Atualize e tente de novo."_s)
               : idioma::t(u"Não foi possível salvar. Tente novamente."_s);
}

// ---- Start and account check

void SinapsesEstado::ligar() {
    if (_ligado) return;
    _ligado = true;
    _anfitriao->ouvirEstadoCentral([this] { _contaMudou(); });
    auto* temporizador = new relogio::Temporizador;
    temporizador->setRepetir(true);
    QObject::connect(temporizador, &relogio::Temporizador::disparou, _avisos.get(),
                     [this] { assincrono::soltar(carregar(), kTag); });
    temporizador->iniciar(kPeriodoMs);
    _temporizador.reset(temporizador);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, _avisos.get(),
                         [this](Qt::ApplicationState estado) {
                             if (estado == Qt::ApplicationActive && temConta())
                                 assincrono::soltar(carregar(), kTag);
                         });
        // The timer goes before the application does.
        QObject::connect(app, &QCoreApplication::aboutToQuit, _avisos.get(),
                         [this] { _temporizador.reset(); });
    }
    _contaMudou();
}

void SinapsesEstado::_tentarDeNovoSemChave() {
    if (!_novaTentativaSemChave) {
        auto* temporizador = new relogio::Temporizador;
        QObject::connect(temporizador, &relogio::Temporizador::disparou, _avisos.get(), [this] {
            if (temConta()) assincrono::soltar(carregar(), kTag);
        });
        _novaTentativaSemChave.reset(temporizador);
    }
    static_cast<relogio::Temporizador*>(_novaTentativaSemChave.get())->iniciar(kNovaTentativaSemChaveMs);
}

void SinapsesEstado::_contaMudou() {
    const QString agora = _conta();
    if (agora == _contaCarregada) return;
    _limpar();
    _contaCarregada = agora;
    if (!agora.isEmpty()) assincrono::soltar(carregar(), kTag);
    _notificar();
}

void SinapsesEstado::_limpar() {
    _lista.clear();
    _cacheGravado.clear();
    _contaDoCacheGravado.clear();
    _recuperando = true;
    _carregado = false;
    _buscado = false;
    _preferencias = {};
    _missoesEncerradas.clear();
    _pendentes.clear();
    _conversas.clear();
    _fusosEnviados.clear();
    _pastas.clear();
    _garantias.clear();
    _preferenciasPendentes = Json::object();
    _legados.clear();
    _revisaoDasPreferencias = 0;
    _relatoriosNoChat = false;
}

// ---- Apply step and cache

void SinapsesEstado::_aplicar(const Json& objeto) {
    QList<Zerudad> nova;
    if (const Json* lista = json::campo(objeto, "sinapses"); lista && lista->is_array())
        for (const Json& entrada : *lista) {
            // One entry the reader refuses (a wrong type, an unsafe id) is left out and logged:
            // failing the whole list would freeze it at its old state on every load.
            try {
                nova << _aplicarEncerramentos(Zerudad::fromJson(entrada));
            } catch (...) {
                registrarFalha(u"sinapse ilegível ignorada: "_s);
            }
        }
    _lista = nova;
    _carregado = true;
}

Json SinapsesEstado::_paraCache() const {
    Json sinapses = Json::array();
    for (const Zerudad& z : _lista)
        sinapses.push_back(z.toJson());
    Json conversas = Json::object();
    for (auto it = _conversas.cbegin(); it != _conversas.cend(); ++it)
        conversas[json::utf8(it.key())] = json::js(it.value());
    Json fusos = Json::object();
    for (auto it = _fusosEnviados.cbegin(); it != _fusosEnviados.cend(); ++it)
        fusos[json::utf8(it.key())] = it.value();
    Json pastas = Json::object();
    for (auto it = _pastas.cbegin(); it != _pastas.cend(); ++it) {
        Json l = Json::array();
        for (const QString& p : it.value())
            l.push_back(json::js(p));
        pastas[json::utf8(it.key())] = l;
    }
    Json atividades = Json::object();
    for (auto it = _pendentes.cbegin(); it != _pendentes.cend(); ++it) {
        Json l = Json::array();
        for (const AtividadeDaSinapse& a : it.value())
            l.push_back(a.toJson());
        atividades[json::utf8(it.key())] = l;
    }
    Json missoes = Json::object();
    for (auto it = _missoesEncerradas.cbegin(); it != _missoesEncerradas.cend(); ++it) {
        Json m = Json::object();
        for (auto jt = it.value().cbegin(); jt != it.value().cend(); ++jt)
            m[json::utf8(jt.key())] = json::js(jt.value());
        missoes[json::utf8(it.key())] = m;
    }
    Json juntados = Json::array();
    Json revisoes = Json::object();
    for (auto it = _legados.cbegin(); it != _legados.cend(); ++it) {
        juntados.push_back(json::js(it.key()));
        revisoes[json::utf8(it.key())] = it.value();
    }
    Json cache = Json::object();
    cache["sinapses"] = sinapses;
    cache["lista"] = _preferencias.mostrarNaLista;
    cache["modo"] = json::js(_preferencias.modoMascote);
    cache["seguir_mouse"] = _preferencias.seguirMouse;
    cache["escolhida"] = json::js(_preferencias.mascoteEscolhida);
    cache["conversas"] = conversas;
    cache["fusos_enviados"] = fusos;
    cache["pastas"] = pastas;
    cache["atividades_pendentes"] = atividades;
    cache["missoes_encerradas"] = missoes;
    cache["preferencias_pendentes"] = _preferenciasPendentes;
    cache["preferencias_revisao"] = _revisaoDasPreferencias;
    cache["relatorios_no_chat"] = _relatoriosNoChat;
    cache["legados_juntados"] = juntados;
    cache["legados_revisoes"] = revisoes;
    return cache;
}

void SinapsesEstado::_guardar() {
    const QString conta = _conta();
    Preferencias* loja = _anfitriao->loja();
    // Only the loaded account's cache: nothing of one account lands in another's.
    if (!loja || conta.isEmpty() || conta != _contaCarregada) return;
    QString texto = json::texto(_paraCache());
    if (conta == _contaDoCacheGravado && texto == _cacheGravado) return;
    _contaDoCacheGravado = conta;
    _cacheGravado = texto;
    assincrono::soltar(loja->gravar(_chave(conta), std::move(texto)), kTag + u"cache: "_s);
}

void SinapsesEstado::_lerCache(const QString& conta) {
    // What is on disk is read again: the next save writes whatever it holds.
    _cacheGravado.clear();
    _contaDoCacheGravado.clear();
    Preferencias* loja = _anfitriao->loja();
    if (!loja) return;
    try {
        const Json cache = json::ler(loja->lerTexto(_chave(conta)).value_or(u"{}"_s));
        if (!cache.is_object()) return;
        juntar(_missoesEncerradas, cache, "missoes_encerradas",
               [](const Json& v) -> std::optional<QHash<QString, QString>> {
                   if (!v.is_object()) return std::nullopt;
                   QHash<QString, QString> m;
                   for (auto it = v.begin(); it != v.end(); ++it)
                       m.insert(QString::fromStdString(it.key()), json::formaDeTexto(it.value()));
                   return m;
               });
        _aplicar(cache);
        _preferencias.mostrarNaLista = cache.value("lista", Json()) != false;
        // "desktop" is the mode of an older version: the mascot then lived in the app too.
        const QString modo = json::qs(cache.value("modo", Json()));
        _preferencias.modoMascote = modo.isEmpty() || modo == u"desktop" ? u"app"_s : modo;
        _preferencias.seguirMouse = cache.value("seguir_mouse", Json()) != false;
        _preferencias.mascoteEscolhida = json::qs(cache.value("escolhida", Json()));
        if (const Json* p = json::campo(cache, "preferencias_pendentes"); p && p->is_object())
            for (auto it = p->begin(); it != p->end(); ++it)
                _preferenciasPendentes[it.key()] = it.value();
        _revisaoDasPreferencias =
            json::inteiroExato(cache.value("preferencias_revisao", Json(0))).value_or(0);
        _relatoriosNoChat = cache.value("relatorios_no_chat", Json()) == true;
        juntar(_legados, cache, "legados_revisoes", [](const Json& v) { return json::inteiroExato(v); });
        if (const Json* l = json::campo(cache, "legados_juntados"); l && l->is_array())
            for (const Json& x : *l)
                if (x.is_string() && !_legados.contains(json::qs(x))) _legados.insert(json::qs(x), 0);
        juntar(_conversas, cache, "conversas", [](const Json& v) -> std::optional<QString> {
            if (!v.is_string()) return std::nullopt;
            return json::qs(v);
        });
        juntar(_fusosEnviados, cache, "fusos_enviados", [](const Json& v) -> std::optional<int> {
            const std::optional<qint64> n = json::inteiroExato(v);
            if (!n) return std::nullopt;
            return int(*n);
        });
        juntar(_pendentes, cache, "atividades_pendentes",
               [](const Json& v) -> std::optional<QList<AtividadeDaSinapse>> {
                   if (!v.is_array()) return std::nullopt;
                   QList<AtividadeDaSinapse> r;
                   for (const Json& a : v)
                       if (a.is_object()) r << AtividadeDaSinapse::fromJson(a);
                   return r;
               });
        juntar(_pastas, cache, "pastas", listaDeTextos);
    } catch (...) {
        // An unreadable cache is no reason to keep the server's answer away.
        registrarFalha(u"cache: "_s);
    }
}

// ---- Load

QCoro::Task<> SinapsesEstado::carregar() {
    const QString conta = _conta();
    if (conta.isEmpty()) co_return;
    std::function<QCoro::Task<>()> trabalho = [this, conta] { return _carregar(conta); };
    const em_curso::Envio envio = em_curso::compartilhado(_cargas, conta, std::move(trabalho));
    try {
        co_await em_curso::aguardar(envio);
    } catch (...) {
        registrarFalha(u"carga: "_s);
    }
}

QCoro::Task<> SinapsesEstado::_carregar(QString conta) {
    _recuperando = true;
    if (conta != _contaCarregada) {
        _limpar();
        _contaCarregada = conta;
    }
    if (!_carregado) {
        _lerCache(conta);
        _notificar();
    }
    _recuperando = true;
    try {
        const QList<Zerudad> foto = _lista;
        for (const Zerudad& s : foto) {
            co_await RotinasNoPc::recuperar(*this, s);
            if (_conta() != conta) co_return;
        }
    } catch (...) {
        registrarFalha(u"recuperação: "_s);
        co_return;
    }
    _recuperando = false;
    try {
        if (!co_await _passoDoServidor(conta)) co_return;
    } catch (...) {
        registrarFalha(u"carga: "_s);
    }
    if (_conta() != conta) co_return;
    const QList<Zerudad> foto = _lista;
    for (const Zerudad& s : foto) {
        try {
            co_await RotinasNoPc::recuperar(*this, s);
        } catch (...) {
            // The recovery flag stays set: no routine starts until a later load gets through.
            registrarFalha(u"recuperação: "_s);
            co_return;
        }
        if (_conta() != conta) co_return;
    }
    _recuperando = false;
    if (Automacoes* agendador = _anfitriao->agendador()) co_await agendador->verificarVencidas();
}

QCoro::Task<bool> SinapsesEstado::_passoDoServidor(QString conta) {
    if (!_anfitriao->temServidor()) co_return true;
    QSet<QString> antesDoPedido;
    for (const Zerudad& s : std::as_const(_lista))
        antesDoPedido.insert(s.id);
    Json resposta;
    try {
        resposta = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("GET"), QString(), Json::object());
    } catch (const ErroDeEstado&) {
        // No key for the account yet: nothing went out. Its key is usually stored a moment later.
        if (_conta() == conta) _tentarDeNovoSemChave();
        throw;
    }
    if (_conta() != conta) co_return false;
    // Those the account no longer holds were deleted elsewhere. Only an entry missing from the
    // answer counts: an unreadable one, or an answer without a list, deletes nothing.
    QStringList apagadasNoutroLugar;
    if (const Json* dadas = json::campo(resposta, "sinapses"); dadas && dadas->is_array()) {
        QSet<QString> naConta;
        for (const Json& e : *dadas)
            if (const Json* id = e.is_object() ? json::campo(e, "id") : nullptr)
                naConta.insert(json::formaDeTexto(*id));
        for (const QString& id : std::as_const(antesDoPedido))
            if (!naConta.contains(id)) apagadasNoutroLugar << id;
    }
    QHash<QString, QList<RotinaDaSinapse>> anteriores;
    for (const Zerudad& s : std::as_const(_lista))
        anteriores.insert(s.id, s.rotinas);
    _recuperando = true;
    _aplicar(resposta);
    _buscado = true;
    _relatoriosNoChat = resposta.value("relatorios_no_chat", Json()) == true;
    if (const Json* p = json::campo(resposta, "preferencias")) _aplicarPreferenciasDaConta(*p);

    // Goals and missions closed here that the account still shows open go back to it.
    const auto trocarPelaResposta = [this](const QString& id, const Json& r) {
        const Json* dentro = json::campo(r, "sinapse");
        const Json& objeto = dentro && dentro->is_object() ? *dentro : r;
        if (json::qs(objeto.value("id", Json())) == id)
            _substituir(_aplicarEncerramentos(Zerudad::fromJson(objeto)));
    };
    const Json entradas = resposta.value("sinapses", Json::array());
    for (const Json& entrada : entradas.is_array() ? entradas : Json::array()) {
        Zerudad crua;
        try {
            crua = Zerudad::fromJson(entrada);
        } catch (...) {
            continue;
        }
        const Zerudad filtrada = _aplicarEncerramentos(crua);
        const Json objetivos = objetivosEmJson(filtrada.objetivos);
        const Json rotinas = rotinasEmJson(filtrada.rotinas);
        if (objetivos == objetivosEmJson(crua.objetivos) && rotinas == rotinasEmJson(crua.rotinas)) continue;
        const int fuso = _fuso();
        const Json r = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("PATCH"),
                                                            SinapsesApi::caminho({filtrada.id}),
                                                            Json{{"objetivos", objetivos},
                                                                 {"rotinas", rotinas},
                                                                 {"revisao", filtrada.revisao},
                                                                 {"fuso", fuso}});
        if (_conta() != conta) co_return false;
        trocarPelaResposta(filtrada.id, r);
        _fusosEnviados.insert(filtrada.id, fuso);
    }

    // The account runs the cloud routines in this computer's local time: it learns the offset
    // once, and again when it changes.
    const int fuso = _fuso();
    const QList<Zerudad> foto = _lista;
    for (const Zerudad& s : foto) {
        const bool naNuvem = std::any_of(s.rotinas.cbegin(), s.rotinas.cend(),
                                         [](const RotinaDaSinapse& r) { return r.onde == u"nuvem"; });
        if (!naNuvem) continue;
        if (const auto it = _fusosEnviados.constFind(s.id); it != _fusosEnviados.cend() && *it == fuso)
            continue;
        const Json r = co_await _anfitriao->pedirAoServidor(
            QByteArrayLiteral("PATCH"), SinapsesApi::caminho({s.id}), Json{{"fuso", fuso}});
        if (_conta() != conta) co_return false;
        trocarPelaResposta(s.id, r);
        _fusosEnviados.insert(s.id, fuso);
    }
    _guardar();
    _notificar();
    co_await _enviarPreferencias();
    if (_conta() != conta) co_return false;
    co_await _conciliarConversas(conta);
    if (_conta() != conta) co_return false;
    const QList<Zerudad> aplicadas = _lista;
    for (const Zerudad& s : aplicadas) {
        // Named before the await (core/base/gcc12.h).
        std::optional<QList<RotinaDaSinapse>> antesDela;
        if (const auto antes = anteriores.constFind(s.id); antes != anteriores.cend()) antesDela = antes.value();
        QCoro::Task<> sincronizando = RotinasNoPc::sincronizar(*this, s, std::move(antesDela), {});
        co_await std::move(sincronizando);
    }
    for (const QString& id : std::as_const(apagadasNoutroLugar)) {
        if (porId(id)) continue;
        co_await _esquecerApagada(id);
        if (_conta() != conta) co_return false;
    }
    if (!apagadasNoutroLugar.isEmpty()) _guardar();
    co_await enviarAtividadeParaTeste();
    if (_conta() != conta) co_return false;
    co_await puxarRelatorios();
    co_return true;
}

// ---- Edit

QCoro::Task<> SinapsesEstado::editar(QString sinapseId, Json mudancas) {
    const QString conta = _conta();
    if (conta.isEmpty()) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    const int fuso = _fuso();
    std::optional<Zerudad> enviada = porId(sinapseId);
    if (!enviada || !_anfitriao->temServidor()) co_return;
    // A deep copy: what the caller holds never changes under the request.
    const Json copia = json::ler(json::texto(mudancas));
    const auto pedido = [&copia, fuso](qint64 revisao) {
        Json corpo = copia;
        corpo["revisao"] = revisao;
        corpo["fuso"] = fuso;
        return corpo;
    };
    const QString caminho = SinapsesApi::caminho({sinapseId});
    Json resposta;
    std::exception_ptr primeira;
    try {
        resposta = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("PATCH"), caminho,
                                                        pedido(enviada->revisao));
    } catch (...) {
        primeira = std::current_exception();
    }
    if (primeira) {
        bool soAparencia = true;
        for (auto it = copia.begin(); it != copia.end(); ++it)
            soAparencia = soAparencia && (it.key() == "nome" || it.key() == "aparencia");
        // Lists of goals and routines edited on two devices are not merged by a blind resend.
        if (!ehConflitoDeRevisao(primeira) || !(soAparencia || copia.size() == 1))
            std::rethrow_exception(primeira);
        const Json lido =
            co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("GET"), QString(), Json::object());
        if (_conta() != conta) co_return;
        _aplicar(lido);
        _buscado = true;
        enviada = porId(sinapseId);
        if (!enviada) std::rethrow_exception(primeira);
        resposta = co_await _anfitriao->pedirAoServidor(QByteArrayLiteral("PATCH"), caminho,
                                                        pedido(enviada->revisao));
    }
    if (_conta() != conta) co_return;
    const Json* dentro = json::campo(resposta, "sinapse");
    Json nova;
    if (dentro && dentro->is_object())
        nova = *dentro;
    else if (resposta.is_object() && resposta.contains("id"))
        nova = resposta;
    else {
        nova = enviada->toJson();
        for (auto it = copia.begin(); it != copia.end(); ++it)
            nova[it.key()] = it.value();
    }
    const Zerudad lida = _aplicarEncerramentos(Zerudad::fromJson(nova));
    _fusosEnviados.insert(sinapseId, fuso);
    _substituir(lida);
    _guardar();
    _notificar();
    // What this computer sent itself needs no confirmation here; what the answer adds does.
    QHash<QString, QString> daqui;
    if (const Json* rotinas = json::campo(copia, "rotinas"); rotinas && rotinas->is_array())
        for (const Json& r : *rotinas)
            if (r.is_object())
                daqui.insert(json::qs(r.value("id", Json())), json::qs(r.value("instrucao", Json())));
    // Named before the await (core/base/gcc12.h).
    std::optional<QList<RotinaDaSinapse>> antesDela = enviada->rotinas;
    QCoro::Task<> sincronizando =
        RotinasNoPc::sincronizar(*this, lida, std::move(antesDela), std::move(daqui));
    co_await std::move(sincronizando);
}
