#include "equipe/chat_compartilhado.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "equipe/chat_compartilhado_apoio.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace chat_compartilhado_apoio;

namespace {
constexpr qint64 kSemCorte = qint64(1) << 30;
constexpr double kPresencaMaxSeg = 6.0;
constexpr int kPrimeiraPuxadaMs = 8'000;

QCoro::Task<> avisarPresenca(QString sala) {
    Json corpo = Json::object();
    corpo["digitando"] = true;
    auto pedido = EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(sala) + u"/presenca"_s, corpo);
    co_await std::move(pedido);
}

QCoro::Task<> avisarVista(QString sala, qint64 ordem) {
    Json corpo = Json::object();
    corpo["ordem"] = ordem;
    auto pedido = EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(sala) + u"/vista"_s, corpo);
    co_await std::move(pedido);
}

// The text part of a copy: always for an answer or a notice, only when not empty otherwise.
QList<ContentPart> partesDaCopia(const QString& texto, bool comVazio) {
    QList<ContentPart> partes;
    if (comVazio || !texto.isEmpty()) partes << ContentPart::text(texto);
    return partes;
}

// The room's presence entries with their local expiry: the server's "digitando_por" seconds
// (6 when absent), never below 0 nor above 6.
// What the room says of a message beside its text (pinned, forwarded, its reactions, the
// message it answers), mirrored into the author part; true when something changed.
bool espelharExtras(Json& autor, const Json& rm) {
    bool mudou = false;
    const auto definir = [&](const char* chave, const Json& valor, bool vazio) {
        if (vazio) {
            if (autor.contains(chave)) {
                autor.erase(chave);
                mudou = true;
            }
        } else if (autor.value(chave, Json()) != valor) {
            autor[chave] = valor;
            mudou = true;
        }
    };
    const Json* extra = json::campo(rm, "extra");
    for (const char* chave : {"fixada", "encaminhada"}) {
        const bool sim = extra && extra->is_object() && verdadeiro(*extra, chave);
        definir(chave, Json(true), !sim);
    }
    const Json* reacoes = json::campo(rm, "reacoes");
    const bool comReacoes = reacoes && reacoes->is_object() && !reacoes->empty();
    definir("reacoes", comReacoes ? *reacoes : Json(), !comReacoes);
    const QString respondeA = textoDe(rm, "responde_a");
    definir("responde_a", json::utf8(respondeA), respondeA.isEmpty());
    return mudou;
}

Json presencaComExpiracao(const Json& lista, qint64 agora) {
    Json r = Json::array();
    if (!lista.is_array()) return r;
    for (const Json& p : lista) {
        if (!p.is_object()) continue;
        Json e = p;
        const Json* por = json::campo(p, "digitando_por");
        double s = por && por->is_number() ? por->get<double>() : kPresencaMaxSeg;
        s = std::isfinite(s) ? std::clamp(s, 0.0, kPresencaMaxSeg) : kPresencaMaxSeg;
        e["ate_local_ms"] = agora + std::llround(s * 1000);
        r.push_back(e);
    }
    return r;
}

Json objetoDeConjuntos(const QMap<QString, QSet<QString>>& porConta) {
    Json r = Json::object();
    for (auto it = porConta.cbegin(); it != porConta.cend(); ++it) {
        QStringList salas(it.value().cbegin(), it.value().cend());
        salas.sort();
        Json lista = Json::array();
        for (const QString& s : std::as_const(salas))
            lista.push_back(json::utf8(s));
        r[it.key().toStdString()] = lista;
    }
    return r;
}

void lerConjuntos(const Json& objeto, QMap<QString, QSet<QString>>& destino) {
    if (!objeto.is_object()) throw json::ErroDeFormato("não é um objeto");
    for (auto it = objeto.begin(); it != objeto.end(); ++it) {
        if (!it.value().is_array()) continue;
        QSet<QString> salas;
        for (const Json& s : it.value())
            salas.insert(json::formaDeTexto(s));
        destino.insert(QString::fromStdString(it.key()), salas);
    }
}

// The five preferences of the engine, in the order they are written.
constexpr const char* kPrefOrigens = "chat_compartilhado_origens";
constexpr const char* kPrefCortes = "chat_compartilhado_cortes";
constexpr const char* kPrefPrivadas = "chat_compartilhado_privadas";
constexpr const char* kPrefFinsPendentes = "chat_compartilhado_fins_pendentes";
constexpr const char* kPrefPapeis = "chat_compartilhado_papeis";
} // namespace

ChatCompartilhado::ChatCompartilhado(std::function<Db&()> db, std::function<Store&()> store,
                                     std::function<CaixaDaEquipe&()> caixa)
    : _db(std::move(db)), _store(std::move(store)), _caixa(std::move(caixa)) {
    connect(&_expiracaoDaPresenca, &relogio::Temporizador::disparou, this, [this] {
        Q_EMIT mudou();
        _agendarExpiracaoDaPresenca();
    });
}

void ChatCompartilhado::desligar() {
    _expiracaoDaPresenca.parar();
    QObject::disconnect(_ouvinteDaCaixa);
    _ouvinteDaCaixa = {};
    _salaAoVivo.reset();
    ++_geracaoAoVivo;
    ++_geracaoDasTarefas;
    // Epochs only grow: work started before stays stale, about a room seen yet or not.
    ++_epocaDeTodas;
    _anfitriao = nullptr;
}

QString ChatCompartilhado::_chaveDaConta() const {
    return ContextoDaContaApi().capturar().idDaConta;
}

QSet<QString>& ChatCompartilhado::_privadas() {
    return _privadasPorConta[_chaveDaConta()];
}

QSet<QString>& ChatCompartilhado::_finsPendentes() {
    return _finsPendentesPorConta[_chaveDaConta()];
}

QMap<QString, bool>& ChatCompartilhado::_convidadas() {
    return _convidadasPorConta[_chaveDaConta()];
}

qint64 ChatCompartilhado::_novaEpocaDaSala(const QString& sala) {
    ++_epocas[sala];
    return _epocaDaSala(sala);
}

QCoro::Task<> ChatCompartilhado::ligarMotor() {
    if (_ligado) co_return;
    _ligado = true;
    auto restaurando = _restaurarVinculos();
    co_await std::move(restaurando);
    seguirCaixa();
    _aoMudarCaixa();
    Q_EMIT mudou();
}

void ChatCompartilhado::seguirCaixa() {
    QObject::disconnect(_ouvinteDaCaixa);
    _ouvinteDaCaixa = connect(&caixa(), &CaixaDaEquipe::mudou, this, &ChatCompartilhado::_aoMudarCaixa);
}

std::optional<QString> ChatCompartilhado::salaDe(const QString& conversaId) const {
    const QString conta = _chaveDaConta();
    const QSet<QString> privadas = _privadasPorConta.value(conta);
    if (conversaId.startsWith(kPrefixoDaSala)) {
        const QString sala = conversaId.mid(kPrefixoDaSala.size());
        // An end still being completed keeps the conversation shared.
        if (_finsPendentesPorConta.value(conta).contains(sala)) return sala;
        if (sala.isEmpty() || privadas.contains(sala)) return std::nullopt;
        const std::optional<ConversaDaCaixa> linha = caixa().porId(sala);
        if (linha && !linha->compartilhamentoAtivo()) return std::nullopt;
        return sala;
    }
    if (conversaId.isEmpty()) return std::nullopt;
    if (const std::optional<ConversaDaCaixa> linha = caixa().compartilhadaDe(conversaId)) {
        if (privadas.contains(linha->id())) return std::nullopt;
        return linha->id();
    }
    const auto it = _origens.constFind(conversaId);
    if (it == _origens.constEnd() || privadas.contains(*it)) return std::nullopt;
    return *it;
}

void ChatCompartilhado::registrarOrigem(const QString& conversaId, const QString& sala) {
    if (conversaId.isEmpty() || sala.isEmpty()) return;
    _novaEpocaDaSala(sala);
    _privadas().remove(sala);
    _finsPendentes().remove(sala);
    _origens.insert(conversaId, sala);
    _vinculadasEm.insert(sala, relogio::agoraMs());
    assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
    // An open chat goes live at once.
    if (_anfitriao) {
        const std::optional<QString> aberta = _anfitriao->conversaAbertaId();
        if (aberta && *aberta == conversaId) {
            _salaAoVivo.reset();
            seguirAoVivo(aberta);
        }
    }
    Q_EMIT mudou();
}

bool ChatCompartilhado::_registrarPapel(const QString& sala, const Json& mapaDaSala) {
    const QString conta = _chaveDaConta();
    if (conta.isEmpty() || !mapaDaSala.is_object()) return false;
    std::optional<bool> convidada;
    if (const Json* dono = json::campo(mapaDaSala, "sou_dono_conversa"); dono && dono->is_boolean()) {
        convidada = !dono->get<bool>();
    } else {
        QString quem = textoDe(mapaDaSala, "dono_conversa");
        if (quem.isEmpty()) quem = textoDe(mapaDaSala, "criada_por");
        if (!quem.isEmpty()) convidada = quem != conta;
    }
    if (!convidada) return false;
    QMap<QString, bool>& papeis = _convidadasPorConta[conta];
    const auto it = papeis.constFind(sala);
    if (it != papeis.constEnd() && *it == *convidada) return false;
    papeis.insert(sala, *convidada);
    return true;
}

QCoro::Task<> ChatCompartilhado::_guardar() {
    // The snapshot of this moment: a later save writes a later one, after this.
    Json origens = Json::object();
    for (auto it = _origens.cbegin(); it != _origens.cend(); ++it)
        origens[it.key().toStdString()] = json::utf8(it.value());
    Json cortes = Json::object();
    for (auto it = _cortes.cbegin(); it != _cortes.cend(); ++it)
        cortes[it.key().toStdString()] = it.value();
    Json papeis = Json::object();
    for (auto it = _convidadasPorConta.cbegin(); it != _convidadasPorConta.cend(); ++it) {
        Json porSala = Json::object();
        for (auto s = it.value().cbegin(); s != it.value().cend(); ++s)
            porSala[s.key().toStdString()] = s.value();
        papeis[it.key().toStdString()] = porSala;
    }
    const QList<QPair<QString, QString>> valores = {
        {QString::fromLatin1(kPrefOrigens), QString::fromStdString(origens.dump())},
        {QString::fromLatin1(kPrefCortes), QString::fromStdString(cortes.dump())},
        {QString::fromLatin1(kPrefPrivadas),
         QString::fromStdString(objetoDeConjuntos(_privadasPorConta).dump())},
        {QString::fromLatin1(kPrefFinsPendentes),
         QString::fromStdString(objetoDeConjuntos(_finsPendentesPorConta).dump())},
        {QString::fromLatin1(kPrefPapeis), QString::fromStdString(papeis.dump())},
    };
    _gravacaoPendente = valores;
    const quint64 minha = ++_gravacoesPedidas;
    const QPointer<ChatCompartilhado> eu = this;
    if (_gravando) {
        // The running writer takes this snapshot (or a later one) next: an older one never
        // lands after it, and the snapshots in between are not written at all.
        while (eu && _gravadasAte < minha)
            co_await qCoro(this, &ChatCompartilhado::gravacaoTerminou);
        co_return;
    }
    _gravando = true;
    while (eu && _gravacaoPendente) {
        const QList<QPair<QString, QString>> escrever = *std::exchange(_gravacaoPendente, std::nullopt);
        const quint64 ate = _gravacoesPedidas;
        Store& store = _store();
        for (const auto& [chave, valor] : escrever) {
            try {
                if (!store.preferenciasCarregadas()) break;
                auto gravando = store.preferencias().gravar(chave, valor);
                co_await std::move(gravando);
            } catch (const std::exception& e) {
                qWarning().noquote() << u"[equipe] vínculos não gravados: "_s + QString::fromUtf8(e.what());
            }
            if (!eu) co_return;
        }
        _gravadasAte = ate;
        Q_EMIT gravacaoTerminou();
    }
    if (eu) _gravando = false;
}

QCoro::Task<> ChatCompartilhado::_restaurarVinculos() {
    if (!_store().preferenciasCarregadas()) co_return;
    const Preferencias& p = _store().preferencias();
    const auto ler = [&p](const char* chave) {
        return json::ler(p.lerTexto(QString::fromLatin1(chave)).value_or(u"{}"_s).toUtf8());
    };
    try {
        const Json origens = ler(kPrefOrigens);
        if (!origens.is_object()) throw json::ErroDeFormato("origens");
        QMap<QString, QString> lidas;
        for (auto it = origens.begin(); it != origens.end(); ++it)
            lidas.insert(QString::fromStdString(it.key()), json::formaDeTexto(it.value()));
        _origens = lidas;
        lerConjuntos(ler(kPrefPrivadas), _privadasPorConta);
        lerConjuntos(ler(kPrefFinsPendentes), _finsPendentesPorConta);
        const Json papeis = ler(kPrefPapeis);
        if (!papeis.is_object()) throw json::ErroDeFormato("papeis");
        for (auto it = papeis.begin(); it != papeis.end(); ++it) {
            if (!it.value().is_object()) continue;
            QMap<QString, bool> porSala;
            for (auto s = it.value().begin(); s != it.value().end(); ++s)
                if (s.value().is_boolean())
                    porSala.insert(QString::fromStdString(s.key()), s.value().get<bool>());
            _convidadasPorConta.insert(QString::fromStdString(it.key()), porSala);
        }
        const Json cortes = ler(kPrefCortes);
        if (!cortes.is_object()) throw json::ErroDeFormato("cortes");
        QMap<QString, qint64> lidos;
        for (auto it = cortes.begin(); it != cortes.end(); ++it) {
            if (!it.value().is_number_integer()) throw json::ErroDeFormato("corte");
            lidos.insert(QString::fromStdString(it.key()), it.value().get<qint64>());
        }
        _cortes = lidos;
    } catch (const std::exception& e) {
        // What was read before the bad value stays.
        qWarning().noquote() << u"[equipe] vínculos ilegíveis: "_s + QString::fromUtf8(e.what());
    }
    co_return;
}

EstadoDoTique ChatCompartilhado::tiqueDe(const Message& mensagem, const std::optional<Json>& estado,
                                         const QString& eu) {
    if (mensagem.status == QLatin1String(models::statusFalhou)) return EstadoDoTique::falhou;
    const Json autor = autorDe(mensagem);
    if (textoDe(autor, "sid").isEmpty()) return EstadoDoTique::enviando;
    const qint64 ordem = inteiroDe(autor, "ordem");
    // A prompt waiting for its turn is in the room, where the others read it like any other.
    if (!estado || ordem < 1) return EstadoDoTique::enviado;
    const Json* sala = json::campo(*estado, "sala");
    const Json* pessoas = sala && sala->is_object() ? json::campo(*sala, "pessoas") : nullptr;
    const Json* leituras = json::campo(*estado, "leituras");
    QStringList outros;
    if (pessoas && pessoas->is_array())
        for (const Json& p : *pessoas) {
            const QString id = p.is_object() ? textoDe(p, "id") : QString();
            if (!id.isEmpty() && id != eu && id != u"ia") outros << id;
        }
    return tiques::tiqueDaMensagem(leituras ? *leituras : Json::object(), ordem, outros);
}

std::optional<ChatCompartilhado::MarcadorDeNaoLidas>
ChatCompartilhado::marcadorDeNaoLidas(const QString& conversaId) const {
    const std::optional<QString> sala = salaDe(conversaId);
    if (!sala) return std::nullopt;
    const auto it = _estados.constFind(*sala);
    if (it == _estados.constEnd() || !it->is_object()) return std::nullopt;
    const QString id = textoDe(*it, "primeira_nao_lida");
    const qint64 n = inteiroDe(*it, "marcador_nao_lidas");
    if (id.isEmpty() || n <= 0) return std::nullopt;
    return MarcadorDeNaoLidas{id, n};
}

std::optional<Json> ChatCompartilhado::estadoDeSala(const QString& sala) const {
    const auto it = _estados.constFind(sala);
    if (it == _estados.constEnd()) return std::nullopt;
    return *it;
}

QList<Json> ChatCompartilhado::presencaViva(const QString& sala) const {
    QList<Json> r;
    const auto it = _estados.constFind(sala);
    if (it == _estados.constEnd()) return r;
    const Json* presenca = json::campo(*it, "presenca");
    if (!presenca || !presenca->is_array()) return r;
    const qint64 agora = relogio::agoraMs();
    for (const Json& p : *presenca)
        if (p.is_object() && verdadeiro(p, "digitando") && inteiroDe(p, "ate_local_ms") > agora) r << p;
    return r;
}

void ChatCompartilhado::_agendarExpiracaoDaPresenca() {
    _expiracaoDaPresenca.parar();
    std::optional<qint64> primeira;
    for (auto it = _estados.cbegin(); it != _estados.cend(); ++it)
        for (const Json& p : presencaViva(it.key())) {
            const qint64 ate = inteiroDe(p, "ate_local_ms");
            primeira = std::min(primeira.value_or(ate), ate);
        }
    if (!primeira) return;
    _expiracaoDaPresenca.iniciar(std::clamp<qint64>(*primeira - relogio::agoraMs(), 1, 6'001));
}

void ChatCompartilhado::_marcarVista(const QString& sala, const QString& conversaId, qint64 ordem) {
    if (ordem <= 0 || !_anfitriao) return;
    const std::optional<QString> aberta = _anfitriao->conversaAbertaId();
    if (!aberta || *aberta != conversaId) return;
    if (ordem <= _vistasInformadas.value(sala, 0)) return;
    _vistasInformadas.insert(sala, ordem);
    assincrono::soltar(avisarVista(sala, ordem), u"[equipe] vista: "_s);
}

QCoro::Task<std::optional<Conversation>>
ChatCompartilhado::_conversaLocal(QString sala, std::function<bool()> aindaValido) {
    const auto valido = [&aindaValido] { return !aindaValido || aindaValido(); };
    if (!valido()) co_return std::nullopt;
    QStringList ligadas;
    for (auto it = _origens.cbegin(); it != _origens.cend(); ++it)
        if (it.value() == sala) ligadas << it.key();
    for (const QString& id : std::as_const(ligadas)) {
        std::optional<Conversation> c = co_await _db().getConversation(id);
        if (!valido()) co_return std::nullopt;
        if (c) co_return c;
    }
    if (const std::optional<ConversaDaCaixa> linha = caixa().porId(sala);
        linha && !linha->origem().isEmpty()) {
        std::optional<Conversation> c = co_await _db().getConversation(linha->origem());
        if (!valido()) co_return std::nullopt;
        if (c) co_return c;
    }
    std::optional<Conversation> espelho = co_await _db().getConversation(kPrefixoDaSala.toString() + sala);
    if (!valido()) co_return std::nullopt;
    co_return espelho;
}

namespace {
// The first pull of a new mirror, or the time limit, whichever comes first.
class PrimeiraPuxada : public QObject {
    Q_OBJECT
public:
    relogio::Temporizador limite{this};
    bool terminou = false;
    bool falhou = false;
Q_SIGNALS:
    void pronta();
};

QCoro::Task<> puxarPrimeira(QPointer<PrimeiraPuxada> corrida, ChatCompartilhado* chat, QString sala) {
    bool falhou = false;
    try {
        auto puxando = chat->sincronizar(sala);
        co_await std::move(puxando);
    } catch (const std::exception& e) {
        qWarning().noquote() << u"[equipe] a sala não abriu: "_s + QString::fromUtf8(e.what());
        falhou = true;
    }
    if (!corrida) co_return;
    corrida->terminou = true;
    corrida->falhou = falhou;
    Q_EMIT corrida->pronta();
}
} // namespace

QCoro::Task<std::optional<Conversation>> ChatCompartilhado::garantirConversa(QString sala, QString dono) {
    const ContaDaSala conta(_store, this, sala);
    if (!conta.assinada() || sala.isEmpty()) co_return std::nullopt;
    const QPointer<ChatCompartilhado> eu = this;
    const std::optional<ConversaDaCaixa> linha = caixa().porId(sala);
    if (linha && _registrarPapel(sala, linha->sala)) assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
    const bool encerrada = linha && !linha->compartilhamentoAtivo();

    // The origin chat, when this desktop holds it.
    QString origem = linha ? linha->origem() : QString();
    if (origem.isEmpty())
        for (auto it = _origens.cbegin(); it != _origens.cend(); ++it)
            if (it.value() == sala) origem = it.key();
    if (!origem.isEmpty()) {
        std::optional<Conversation> c = co_await _db().getConversation(origem);
        if (!eu || !conta.mesma()) co_return std::nullopt;
        if (c) {
            if (!encerrada) {
                if (_origens.value(origem) != sala) {
                    _origens.insert(origem, sala);
                    assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
                }
            } else {
                auto confirmando = confirmarFimDoCompartilhamento(sala, Json{{"sala", linha->sala}});
                co_await std::move(confirmando);
            }
            co_return c;
        }
    }

    const QString id = kPrefixoDaSala.toString() + sala;
    std::optional<Conversation> espelho = co_await _db().getConversation(id);
    if (!eu || !conta.mesma()) co_return std::nullopt;
    if (!espelho) {
        const qint64 agora = app_state::nowMs();
        const QString nome = linha ? linha->nome().trimmed() : QString();
        QString modelo = linha ? textoDe(linha->sala, "modelo").trimmed() : QString();
        if (modelo.isEmpty()) {
            try {
                for (const ProviderProfile& p : _store().loadProviders())
                    if (p.id == conta.provedor()) modelo = p.model.trimmed();
            } catch (const std::exception&) {
                // An unreadable provider list leaves the default.
            }
        }
        if (modelo.isEmpty()) modelo = u"Lumora"_s;
        Conversation c(id, nome.isEmpty() ? u"Conversa compartilhada"_s : nome, conta.provedor(), modelo,
                       agora, agora, dono);
        c.tituladaPorIa = true;
        c.sincroniza = false;
        co_await _db().upsertConversation(c);
        if (!eu || !conta.mesma()) co_return std::nullopt;
    }
    // The first pull fills the mirror; a slow one does not hold the opening (the live loop
    // fills the rest), a failed one does: an empty mirror would pass for a room that says nothing.
    {
        auto corrida = std::make_unique<PrimeiraPuxada>();
        const QPointer<PrimeiraPuxada> viva = corrida.get();
        connect(&corrida->limite, &relogio::Temporizador::disparou, corrida.get(), &PrimeiraPuxada::pronta);
        corrida->limite.iniciar(kPrimeiraPuxadaMs);
        assincrono::soltar(puxarPrimeira(viva, this, sala), u"[equipe] primeira puxada: "_s);
        if (!corrida->terminou) co_await qCoro(corrida.get(), &PrimeiraPuxada::pronta);
        if (corrida->falhou) co_return std::nullopt;
    }
    if (!eu || !conta.mesma()) co_return std::nullopt;
    if (encerrada) {
        auto confirmando = confirmarFimDoCompartilhamento(sala, Json{{"sala", linha->sala}});
        co_await std::move(confirmando);
    }
    const ContaDaSala agora(_store, this, sala);
    espelho = co_await _db().getConversation(id);
    if (!eu || !conta.assinada() || !agora.mesma()) co_return std::nullopt;
    co_return espelho;
}

QCoro::Task<bool> ChatCompartilhado::sincronizar(QString sala) {
    const ContaDaSala conta(_store, this, sala);
    const QPointer<ChatCompartilhado> eu = this;
    Json resposta;
    std::exception_ptr falha;
    int status = 0;
    try {
        auto pedido = EquipeApi::pedir("GET", u"/sala/"_s + ZuSync::segmento(sala) +
                                                  u"?desde=0&espera=0&limite=2000"_s);
        resposta = co_await std::move(pedido);
    } catch (const LlmException& e) {
        falha = std::current_exception();
        status = e.status.value_or(0);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (eu && conta.mesma() && (status == 403 || status == 404)) {
            auto confirmando = _confirmarPerdaDeAcesso(sala);
            co_await std::move(confirmando);
        }
        std::rethrow_exception(falha);
    }
    if (!eu || !conta.mesma()) co_return false;
    auto aplicando = aplicar(sala, std::move(resposta));
    co_return co_await std::move(aplicando);
}

QCoro::Task<bool> ChatCompartilhado::aplicar(QString sala, Json resposta) {
    const ContaDaSala conta(_store, this, sala);
    const QPointer<ChatCompartilhado> eu = this;
    const auto aindaValido = [eu, conta] { return eu && conta.mesma(); };
    if (!resposta.is_object()) co_return false;

    // The room's live state: what this answer says of the room, its queue, presence and read
    // marks, over what the last one said.
    Json estado = _estados.value(sala, Json::object());
    if (!estado.is_object()) estado = Json::object();
    // An answer older than what the room already told (a replay, a pull overtaken by the live
    // loop) moves no setting and no name of the mirror.
    const Json* seqDaResposta = json::campo(resposta, "seq");
    const bool antiga = seqDaResposta && seqDaResposta->is_number_integer() &&
                        seqDaResposta->get<qint64>() < inteiroDe(estado, "seq");
    for (const char* chave : {"sala", "leituras"})
        if (const Json* v = json::campo(resposta, chave); v && v->is_object()) estado[chave] = *v;
    for (const char* chave : {"fila", "recursos_mensagens"})
        if (const Json* v = json::campo(resposta, chave); v && v->is_array()) estado[chave] = *v;
    if (const Json* v = json::campo(resposta, "presenca"))
        estado["presenca"] = presencaComExpiracao(*v, relogio::agoraMs());
    if (const Json* seq = json::campo(resposta, "seq"); seq && seq->is_number_integer())
        estado["seq"] = std::max(inteiroDe(estado, "seq"), seq->get<qint64>());
    const Json mapaDaSala = json::campo(estado, "sala") ? estado["sala"] : Json::object();

    auto procurando = _conversaLocal(sala, aindaValido);
    std::optional<Conversation> conversa = co_await std::move(procurando);
    if (!aindaValido()) co_return false;
    if (!conversa) {
        _estados.insert(sala, estado);
        if (_registrarPapel(sala, mapaDaSala)) assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
        Q_EMIT mudou();
        co_return false;
    }
    const QString conversaId = conversa->id;
    QList<Message> locais = co_await _db().listMessages(conversaId);
    if (!aindaValido()) co_return false;
    const bool completo = verdadeiro(resposta, "completo");
    const bool espelho = conversaId.startsWith(kPrefixoDaSala);

    // An origin chat began the room with a copy of its own history: those room messages, up to
    // the room's first notice, are never imported again.
    const Json vazio = Json::array();
    const Json* mensagens = json::campo(resposta, "mensagens");
    const Json& lista = (mensagens && mensagens->is_array()) ? *mensagens : vazio;
    if (!espelho && completo && !_cortes.contains(sala)) {
        const qint64 criada = inteiroDe(mapaDaSala, "criada_em");
        for (const Json& rm : lista) {
            if (!rm.is_object() || textoDe(rm, "tipo") != u"sistema") continue;
            if (criada != 0 && inteiroDe(rm, "criada_em") > criada + 5) continue;
            const Json* o = json::campo(rm, "ordem");
            _cortes.insert(sala, (o && o->is_number() ? o->get<qint64>() : 1) - 1);
            assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
            break;
        }
    }
    const qint64 corte = espelho                  ? 0
                         : _cortes.contains(sala) ? _cortes.value(sala)
                         : completo               ? 0
                                                  : kSemCorte;

    QHash<QString, qsizetype> porSid;
    QHash<QString, qsizetype> porId;
    qint64 maisNova = 0;
    for (qsizetype i = 0; i < locais.size(); ++i) {
        const Message& m = locais[i];
        porId.insert(m.id, i);
        const QString sid = textoDe(autorDe(m), "sid");
        if (!sid.isEmpty()) porSid.insert(sid, i);
        if (m.status != QLatin1String(models::statusNaFila)) maisNova = std::max(maisNova, m.createdAt);
    }
    const auto localDe = [&](const QString& sid, const QString& cid) -> Message* {
        qsizetype i = porSid.value(sid, -1);
        // A room message names a local one by its "cid" only as the copy of this desktop's own
        // prompt the room has not given its id yet: another person's "cid" never picks a row.
        if (i < 0 && !cid.isEmpty()) {
            const qsizetype j = porId.value(cid, -1);
            if (j >= 0 && locais[j].role == u"user" && textoDe(autorDe(locais[j]), "sid").isEmpty()) i = j;
        }
        if (i < 0) i = porId.value(kPrefixoDaCopia.toString() + sid, -1);
        return i < 0 ? nullptr : &locais[i];
    };

    bool alterou = false;
    qint64 ordemVista = 0;
    for (const Json& rm : lista) {
        if (!rm.is_object()) continue;
        const QString sid = textoDe(rm, "id");
        // The answer this desktop is writing is its own: the room's copy trails it.
        if (sid.isEmpty() || _respondendo.contains(sid) || _naoEntregues.contains(sid)) continue;
        const QString tipo = textoDe(rm, "tipo");
        const QString estado = json::campo(rm, "estado") ? textoDe(rm, "estado") : u"ok"_s;
        const qint64 ordem = inteiroDe(rm, "ordem");
        Message* local =
            localDe(sid, textoDe(rm, "autor_id") == conta.conta() ? textoDe(rm, "cid") : QString());
        if (estado == u"na_fila") continue;
        if (!verdadeiro(rm, "apagada") && !local && ordem <= corte) continue;
        if (verdadeiro(rm, "apagada") || (estado == u"cancelado" && local && local->naFila())) {
            if (local) {
                const QString apagar = local->id;
                porSid.remove(sid);
                co_await _db().excluirMensagem(apagar);
                if (!aindaValido()) co_return false;
                alterou = true;
            }
            continue;
        }
        if (estado == u"cancelado") continue;
        ordemVista = std::max(ordemVista, ordem);
        const QString texto = textoDe(rm, "texto");
        const bool ia = tipo == u"ia";
        const bool aviso = tipo == u"sistema";

        if (!local) {
            qint64 quando = inteiroDe(rm, "criada_em") * 1000;
            if (maisNova >= quando) quando = maisNova + 1;
            QList<ContentPart> partes = partesDaCopia(texto, ia || aviso);
            if (!ia && !aviso) {
                auto baixando = _anexosRecebidos(sala, rm, aindaValido);
                partes << co_await std::move(baixando);
                if (!aindaValido()) co_return false;
            }
            Message m(kPrefixoDaCopia.toString() + sid, conversaId,
                      ia      ? u"assistant"_s
                      : aviso ? u"system"_s
                              : u"user"_s,
                      partes, quando, quando);
            Json autor = Json::object();
            if (!ia && !aviso) {
                autor["id"] = json::utf8(textoDe(rm, "autor_id"));
                autor["nome"] = json::utf8(textoDe(rm, "autor_nome"));
                autor["foto"] = json::utf8(textoDe(rm, "autor_foto"));
            }
            autor["sid"] = json::utf8(sid);
            if (ia) autor["ia"] = true;
            if (aviso) autor["aviso"] = true;
            autor["ordem"] = ordem;
            espelharExtras(autor, rm);
            m.definirAutor(autor);
            if (ia) {
                const Json* extra = json::campo(rm, "extra");
                if (extra && extra->is_object()) m.model = textoDe(*extra, "modelo");
                if (extra) m.acoes = _acoesDe(*extra, sala);
            }
            if (estado == u"recusado") {
                m.status = QString::fromLatin1(models::statusFalhou);
                m.error = u"sem_cota"_s;
            }
            co_await _db().upsertMessage(m);
            if (!aindaValido()) co_return false;
            locais << m;
            porSid.insert(sid, locais.size() - 1);
            porId.insert(m.id, locais.size() - 1);
            maisNova = quando;
            alterou = true;
            continue;
        }

        // A copy already here: the room's text, ids and outcome win.
        bool alterada = false;
        Json autor = autorDe(*local);
        const bool extrasMudaram = espelharExtras(autor, rm);
        // A message written before the chat was shared has no author yet: the room names it.
        const bool semAutor =
            !ia && !aviso && textoDe(autor, "id").isEmpty() && !textoDe(rm, "autor_id").isEmpty();
        if (semAutor) {
            autor["id"] = json::utf8(textoDe(rm, "autor_id"));
            autor["nome"] = json::utf8(textoDe(rm, "autor_nome"));
            autor["foto"] = json::utf8(textoDe(rm, "autor_foto"));
        }
        if (semAutor || extrasMudaram || textoDe(autor, "sid") != sid ||
            (ordem > 0 && inteiroDe(autor, "ordem") != ordem)) {
            autor["sid"] = json::utf8(sid);
            if (ordem > 0) autor["ordem"] = ordem;
            local->definirAutor(autor);
            alterada = true;
        }
        if ((!ia || !texto.isEmpty()) && texto != local->text()) {
            QList<ContentPart> partes = partesDaCopia(texto, false);
            for (const ContentPart& p : std::as_const(local->parts))
                if (p.type() != u"text") partes << p;
            local->parts = partes;
            alterada = true;
        }
        // An AI answer's actions as the room has them now, cleaned for it.
        if (ia) {
            const Json* extra = json::campo(rm, "extra");
            const QList<AcaoDaIa> acoes = extra ? _acoesDe(*extra, sala) : QList<AcaoDaIa>();
            const auto jsonDe = [](const QList<AcaoDaIa>& lista) {
                QStringList textos;
                for (const AcaoDaIa& a : lista)
                    textos << a.jsonCodificado();
                return textos;
            };
            if (extra && jsonDe(acoes) != jsonDe(local->acoes)) {
                local->acoes = acoes;
                alterada = true;
            }
        }
        // An attachment that could not be fetched before is tried again (this desktop's own
        // prompts hold the files they were sent with).
        if (!ia && !aviso && local->id.startsWith(kPrefixoDaCopia) && _faltamAnexos(*local, rm)) {
            auto baixando = _anexosRecebidos(sala, rm, aindaValido);
            const QList<ContentPart> anexos = co_await std::move(baixando);
            if (!aindaValido()) co_return false;
            QList<ContentPart> partes;
            for (const ContentPart& p : std::as_const(local->parts))
                if (p.type() == u"text") partes << p;
            partes << anexos;
            for (const ContentPart& p : std::as_const(local->parts))
                if (p.type() != u"text" && p.type() != u"image" && p.type() != u"doc") partes << p;
            if (!models::mesmosObjetos(partes, local->parts)) {
                local->parts = partes;
                alterada = true;
            }
        }
        if (!ia && !aviso && local->naFila() && estado == u"ok") {
            local->status = QString::fromLatin1(models::statusConcluida);
            local->createdAt = maisNova + 1;
            alterada = true;
        } else if (estado == u"recusado" && local->status != QLatin1String(models::statusFalhou)) {
            local->status = QString::fromLatin1(models::statusFalhou);
            local->error = u"sem_cota"_s;
            alterada = true;
        }
        if (alterada) {
            local->updatedAt = app_state::nowMs();
            const Message guardar = *local;
            co_await _db().upsertMessage(guardar);
            if (!aindaValido()) co_return false;
            alterou = true;
        }
        maisNova = std::max(maisNova, local->createdAt);
    }

    // The unread divider, once per live session: on the first whole history, at the first of
    // the room's unread messages of others, counted back from the last of them.
    if (!verdadeiro(estado, "marcador_pronto") && completo) {
        if (const Json* s = json::campo(resposta, "sala"); s && s->is_object()) {
            estado["marcador_pronto"] = true;
            const qint64 naoLidas = inteiroDe(*s, "nao_lidas");
            estado["marcador_nao_lidas"] = std::max<qint64>(naoLidas, 0);
            estado.erase("primeira_nao_lida");
            QList<const Json*> outras;
            for (const Json& rm : lista)
                if (rm.is_object() && textoDe(rm, "autor_id") != conta.conta() &&
                    textoDe(rm, "tipo") != u"sistema" && textoDe(rm, "estado") != u"na_fila" &&
                    !verdadeiro(rm, "apagada"))
                    outras << &rm;
            if (naoLidas > 0 && !outras.isEmpty()) {
                const qsizetype k = std::clamp<qint64>(outras.size() - naoLidas, 0, outras.size() - 1);
                // Another person's "cid" never names a local row: its copy is found by its own id.
                if (const Message* m = localDe(textoDe(*outras[k], "id"), QString()))
                    estado["primeira_nao_lida"] = json::utf8(m->id);
            }
        }
    }

    const QString nome = espelho && !antiga ? textoDe(mapaDaSala, "nome").trimmed() : QString();
    if (alterou || (!nome.isEmpty() && nome != conversa->title)) {
        if (!nome.isEmpty()) conversa->title = nome;
        conversa->updatedAt = app_state::nowMs();
        const Conversation guardar = *conversa;
        co_await _db().upsertConversation(guardar);
        if (!aindaValido()) co_return false;
    }

    // A mirror runs as the room is set: its MCP servers, web mode, reasoning and, unless the
    // room runs on a participant's computer, its model.
    if (espelho && !antiga && _anfitriao && mapaDaSala.is_object() && !mapaDaSala.empty()) {
        const Json* a = json::campo(mapaDaSala, "ajustes");
        const Json ajustes = a && a->is_object() ? *a : Json::object();
        std::optional<QString> modelo;
        if (textoDe(mapaDaSala, "onde") != u"pc") modelo = textoDe(mapaDaSala, "modelo");
        const auto textoOuNada = [&ajustes](const char* chave) -> std::optional<QString> {
            if (!json::campo(ajustes, chave)) return std::nullopt;
            return textoDe(ajustes, chave);
        };
        std::optional<QStringList> mcps;
        if (const Json* m = json::campo(ajustes, "mcps"); m && m->is_array()) {
            mcps.emplace();
            for (const Json& id : *m)
                *mcps << json::formaDeTexto(id);
        }
        auto ajustando = _anfitriao->ajustarConversaCompartilhada(
            conversaId, mcps, modelo, textoOuNada("thinking"), textoOuNada("web"));
        co_await std::move(ajustando);
        if (!aindaValido()) co_return false;
    }

    // The sharing on again for a room private here, or off: an ordinary private chat from now.
    bool compartilhamentoMudou = false;
    if (verdadeiro(mapaDaSala, "compartilhamento_ativo") && _privadas().remove(sala)) {
        if (const QString origem = textoDe(mapaDaSala, "origem"); !origem.isEmpty())
            _origens.insert(origem, sala);
        compartilhamentoMudou = true;
    } else if (falso(mapaDaSala, "compartilhamento_ativo") &&
               (!_privadas().contains(sala) || _finsPendentes().contains(sala))) {
        _encerrarCompartilhamento(sala);
        compartilhamentoMudou = true;
    }

    _estados.insert(sala, estado);
    if (_registrarPapel(sala, mapaDaSala) || compartilhamentoMudou)
        assincrono::soltar(_guardar(), u"[equipe] vínculos: "_s);
    _agendarExpiracaoDaPresenca();
    _marcarVista(sala, conversaId, ordemVista);
    if (compartilhamentoMudou && _anfitriao) {
        _salaAoVivo.reset();
        seguirAoVivo(_anfitriao->conversaAbertaId());
    }
    Q_EMIT mudou();
    if (alterou && _anfitriao) {
        auto recarregando = _anfitriao->recarregarConversaExterna(conversaId);
        co_await std::move(recarregando);
    }
    co_return alterou;
}

void ChatCompartilhado::_encerrarCompartilhamento(const QString& sala) {
    _privadas().insert(sala);
    _finsPendentes().remove(sala);
    for (auto it = _origens.begin(); it != _origens.end();)
        it = it.value() == sala ? _origens.erase(it) : std::next(it);
    if (_salaAoVivo == sala) {
        _salaAoVivo.reset();
        ++_geracaoAoVivo;
        if (caixa().salaAberta == sala) caixa().salaAberta.reset();
    }
}

void ChatCompartilhado::seguirAoVivo(const std::optional<QString>& conversaId) {
    const std::optional<QString> sala = conversaId ? salaDe(*conversaId) : std::nullopt;
    if (sala == _salaAoVivo) return;
    _salaAoVivo = sala;
    const quint64 geracao = ++_geracaoAoVivo;
    if (!sala) return;
    // A new live session places its unread divider again.
    if (const auto it = _estados.find(*sala); it != _estados.end() && it->is_object())
        for (const char* chave : {"marcador_pronto", "marcador_nao_lidas", "primeira_nao_lida"})
            it->erase(chave);
    assincrono::soltar(_retomarMeusPedidos(*sala), u"[equipe] pedidos da sala: "_s);
    assincrono::soltar(_lacoAoVivo(*sala, geracao), u"[equipe] sala ao vivo: "_s);
}

void ChatCompartilhado::seguirDeNovo(const QString& conversaId) {
    if (!salaDe(conversaId)) return;
    _salaAoVivo.reset();
    seguirAoVivo(conversaId);
}

QCoro::Task<> ChatCompartilhado::_lacoAoVivo(QString sala, quint64 geracao) {
    const QPointer<ChatCompartilhado> eu = this;
    const ContaDaSala conta(_store, this, sala);
    int falhas = 0;
    // The first pass reads the whole history at once, whatever an earlier pull left: the live
    // session places its unread divider on it.
    bool primeira = true;
    const auto segue = [&] { return eu && _geracaoAoVivo == geracao && conta.assinada() && conta.mesma(); };
    while (segue()) {
        const qint64 desde = primeira || !_estados.contains(sala) ? 0 : inteiroDe(_estados[sala], "seq");
        Json resposta;
        int status = 0;
        try {
            auto pedido = EquipeApi::pedir("GET",
                                           u"/sala/"_s + ZuSync::segmento(sala) + u"?desde="_s +
                                               QString::number(desde) + u"&espera="_s +
                                               (desde > 0 ? u"25"_s : u"0"_s) + u"&limite=2000"_s,
                                           std::nullopt, 40'000);
            resposta = co_await std::move(pedido);
        } catch (const LlmException& e) {
            status = e.status.value_or(0);
        } catch (const std::exception&) {
        }
        if (!segue()) co_return;
        // Gone only when the room says so twice: a passing refusal backs off like any failure.
        if (status == 403 || status == 404) {
            auto confirmando = _confirmarPerdaDeAcesso(sala);
            if (co_await std::move(confirmando)) co_return;
            if (!segue()) co_return;
        }
        if (!resposta.is_object()) {
            ++falhas;
            co_await relogio::esperar(falhas <= 5 ? 2'000 * falhas : 20'000);
            continue;
        }
        falhas = 0;
        primeira = false;
        auto aplicando = aplicar(sala, std::move(resposta));
        co_await std::move(aplicando);
    }
}

void ChatCompartilhado::digitando(const std::optional<QString>& conversaId) {
    if (!conversaId) return;
    const std::optional<QString> sala = salaDe(*conversaId);
    if (!sala) return;
    const qint64 agora = relogio::agoraMs();
    // Whole seconds since the last report must be above 2.
    if ((agora - _ultimoDigitandoMs) / 1000 <= 2) return;
    _ultimoDigitandoMs = agora;
    assincrono::soltar(avisarPresenca(*sala), u"[equipe] presenca: "_s);
}

#include "chat_compartilhado.moc"
