/*
 * Gathers the places where work happens (projects, chat folders, SSH servers, shared PCs) into one
 * list with state, last activity, owner and counts. reunir does the joining: it drops deleted and
 * repeated projects, ties conversations and missions to places by project name, and builds the
 * entries. Server answers come in as JSON through salasNoPcAutorizadas and tabelaDeSessoes, and a
 * session reaches a project after sessaoSshDoDestino has confirmed its address. filtrarLugares
 * narrows and sorts such a list, and diagnosticoDoLugar writes a report on one place that leaves
 * out its title, address and owner.
 */
#include "core/projetos/lugares_trabalho.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace lugares_trabalho {

namespace {

QString traduzir(const FontesDosLugares& f, const QString& texto) {
    return f.t ? f.t(texto) : idioma::t(texto);
}

// The callbacks in the sources are optional and win when set. The registry is dereferenced when
// this one is absent, so the caller must supply one or the other.
std::optional<Projeto> porNomeUnicoDe(const FontesDosLugares& f, const QString& nome) {
    return f.porNomeUnico ? f.porNomeUnico(nome) : f.registro->porNomeUnico(nome);
}

// Conversations carry a project name and no identity, so a project may claim them when the lookup
// by name leads back to this same project. Without this test, two projects with one name would
// both show the same chats.
bool nomeUnicoEhEste(const FontesDosLugares& f, const Projeto& p) {
    const std::optional<Projeto> unico = porNomeUnicoDe(f, p.nome);
    return unico && unico->identidadeNoCatalogo() == p.identidadeNoCatalogo();
}

// Takes milliseconds; values kept in seconds are multiplied by 1000 before they get here.
QDateTime deMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
}

// The newest first; the given list's order among equals.
void maisNovasPrimeiro(QList<ConversaDoLugar>& cs) {
    std::stable_sort(cs.begin(), cs.end(),
                     [](const ConversaDoLugar& a, const ConversaDoLugar& b) { return a.atualizadaEm > b.atualizadaEm; });
}

// A mission belongs to a place through its conversation, whose project must have this name. Its
// own project id must then agree: empty, the name, the "legado:" form, or the project's stable
// identity.
bool missaoDoLugar(const MissaoDoLugar& m, const QString& nome, const std::optional<Projeto>& projeto,
                   const QHash<QString, QString>& projetoDaConversa) {
    const auto c = projetoDaConversa.constFind(m.conversaId);
    // A mission whose conversation is not in the list belongs to no place.
    if (c == projetoDaConversa.cend() || *c != nome) return false;
    if (m.projetoId.isEmpty() || m.projetoId == nome || m.projetoId == u"legado:"_s + nome) return true;
    // A chat folder comes without a project, so a mission bound to some other id is turned away
    // there.
    return projeto && m.projetoId == projeto->identidadeEstavel();
}

QHash<QString, QString> projetosDasConversas(const QList<ConversaDoLugar>& conversas) {
    QHash<QString, QString> r;
    r.reserve(conversas.size());
    // When an id appears twice, the later conversation replaces the earlier one.
    for (const ConversaDoLugar& c : conversas)
        r.insert(c.id, c.projeto);
    return r;
}

QList<MissaoDoLugar> tarefasCom(const FontesDosLugares& f, const QString& nome, const std::optional<Projeto>& projeto,
                                const QHash<QString, QString>& projetoDaConversa) {
    QList<MissaoDoLugar> r;
    // A project that does not own its name gets no missions; a chat folder passes no project and
    // skips this test.
    if (projeto && !nomeUnicoEhEste(f, *projeto)) return r;
    for (const MissaoDoLugar& m : f.missoes)
        if (missaoDoLugar(m, nome, projeto, projetoDaConversa)) r << m;
    return r;
}

} // namespace

// These words are written into the diagnostic report, so changing one changes its format;
// rotuloDoTipo has the labels with capitals.
QString nomeDoTipo(TipoDeLugar tipo) {
    switch (tipo) {
    case TipoDeLugar::projeto: return u"projeto"_s;
    case TipoDeLugar::pasta: return u"pasta"_s;
    case TipoDeLugar::ssh: return u"ssh"_s;
    case TipoDeLugar::compartilhada: return u"compartilhada"_s;
    }
    return {};
}

QString nomeDoEstado(EstadoDoLugar estado) {
    switch (estado) {
    case EstadoDoLugar::conectado: return u"conectado"_s;
    case EstadoDoLugar::conectando: return u"conectando"_s;
    case EstadoDoLugar::desconectado: return u"desconectado"_s;
    case EstadoDoLugar::erro: return u"erro"_s;
    case EstadoDoLugar::desconhecido: return u"desconhecido"_s;
    }
    return {};
}

QString rotuloDoTipo(TipoDeLugar tipo) {
    switch (tipo) {
    case TipoDeLugar::projeto: return u"Projeto"_s;
    case TipoDeLugar::pasta: return u"Pasta"_s;
    case TipoDeLugar::ssh: return u"Servidor SSH"_s;
    case TipoDeLugar::compartilhada: return u"Compartilhada"_s;
    }
    return {};
}

// Confirms that a session really points at this server. A missing field or one of the wrong type
// gives false instead of an exception. The host is compared trimmed and without case, the user
// name exactly.
bool sessaoSshDoDestino(const Json& s, const QString& host, int porta, const QString& usuario) {
    if (!s.is_object()) return false;
    const auto id = s.find("conexao_id");
    if (id == s.end() || !id->is_string() || json::qs(*id).trimmed().isEmpty()) return false;
    const auto h = s.find("host");
    if (h == s.end() || !h->is_string() || json::qs(*h).trimmed().toLower() != host.trimmed().toLower()) return false;
    const auto u = s.find("usuario");
    if (u == s.end() || !u->is_string() || json::qs(*u) != usuario) return false;
    // A real number, even 22.0, is not the integer port.
    const auto p = s.find("porta");
    if (p == s.end() || !p->is_number_integer()) return false;
    return p->get<qint64>() == porta;
}

// Picks the rooms that can be shown from a server answer. A malformed answer gives an empty list
// and an unfit entry is skipped, but an activity time that is not a number throws and loses the
// whole list.
QList<SalaNoPcCompartilhado> salasNoPcAutorizadas(const Json& resposta) {
    QList<SalaNoPcCompartilhado> r;
    if (!resposta.is_object()) return r;
    const auto lista = resposta.find("conversas");
    if (lista == resposta.end() || !lista->is_array()) return r;
    static const QRegularExpression hex(u"^[0-9a-f]{32}$"_s);
    QSet<QString> vistas;
    // A missing or null field becomes an empty text, and other types go through their text form.
    const auto texto = [](const Json& o, const char* chave) -> QString {
        const auto v = o.find(chave);
        if (v == o.end() || v->is_null()) return {};
        return json::formaDeTexto(*v);
    };
    const auto textoNaoVazio = [](const Json& o, const char* chave) {
        const auto v = o.find(chave);
        return v != o.end() && v->is_string() && !json::qs(*v).isEmpty();
    };
    for (const Json& e : *lista) {
        if (!e.is_object()) continue;
        if (e.value("tipo", Json()) != "ia" || e.value("onde", Json()) != "pc") continue;
        const auto id = e.find("id");
        if (id == e.end() || !id->is_string() || !hex.match(json::qs(*id)).hasMatch()) continue;
        if (!textoNaoVazio(e, "host_id") || !textoNaoVazio(e, "equipe_id")) continue;
        // Just a literal true hides the room; a missing or null flag leaves it in.
        if (e.value("arquivada", Json()) == true || e.value("arquivada_sala", Json()) == true) continue;
        const QString idSala = json::qs(*id);
        // The first fit entry with an id wins. The test comes after the others, so a rejected
        // entry does not block a later good one with the same id.
        if (vistas.contains(idSala)) continue;
        vistas.insert(idSala);
        SalaNoPcCompartilhado s;
        s.id = idSala;
        s.nome = texto(e, "nome");
        s.equipeId = texto(e, "equipe_id");
        s.hostId = texto(e, "host_id");
        s.hostNome = texto(e, "host_nome");
        // The activity time is preferred and the creation time stands in when it is missing or
        // null: null and 1700.9 give 1700. The value is in seconds, as reunir multiplies it by
        // 1000.
        for (const char* chave : {"atividade", "criada_em"}) {
            const auto v = e.find(chave);
            if (v == e.end() || v->is_null()) continue;
            if (!v->is_number()) throw ErroDeArgumento(u"atividade inválida"_s);
            s.atividade = qint64(std::trunc(v->get<double>()));
            break;
        }
        r << s;
    }
    return r;
}

QString chaveDoEndpoint(const QString& usuario, const QString& host, int porta) {
    return u"endpoint:"_s + usuario + u'@' + host.trimmed().toLower() + u':' + QString::number(porta);
}

// Indexes each session under up to two keys, its connection id and its address, so that sessaoDe
// can find it either way. A later session replaces an earlier one with the same key.
QHash<QString, Json> tabelaDeSessoes(const Json& resposta) {
    QHash<QString, Json> tabela;
    // An answer that is not an object, or has no "data", means no sessions; a "data" of another
    // type than a list is an error.
    Json dados = resposta.is_object() ? resposta.value("data", Json()) : Json();
    if (dados.is_null()) dados = Json::array();
    if (!dados.is_array()) throw ErroDeArgumento(u"lista de sessões inválida"_s);
    for (const Json& e : dados) {
        if (!e.is_object()) throw ErroDeArgumento(u"sessão inválida"_s);
        // A missing or null port means 22. A real number such as 22.0 is accepted for the key,
        // though sessaoSshDoDestino later refuses that session.
        int porta = 22;
        if (const auto p = e.find("porta"); p != e.end() && !p->is_null()) {
            if (!p->is_number()) throw ErroDeArgumento(u"porta inválida"_s);
            porta = int(std::trunc(p->get<double>()));
        }
        const auto textoDe = [&e](const char* chave) {
            const auto v = e.find(chave);
            return v == e.end() || v->is_null() ? QString() : json::formaDeTexto(*v);
        };
        const QString id = textoDe("conexao_id").trimmed();
        if (!id.isEmpty()) tabela.insert(id, e);
        const QString host = textoDe("host").trimmed();
        const QString usuario = textoDe("usuario");
        // Without both host and user there is no address key, since incomplete sessions would
        // otherwise share one.
        if (!host.isEmpty() && !usuario.isEmpty()) tabela.insert(chaveDoEndpoint(usuario, host, porta), e);
    }
    return tabela;
}

// A place must pass the tab, the state, the type and the search; an absent state or type and a
// blank search let everything through.
QList<LugarDeTrabalho> filtrarLugares(const QList<LugarDeTrabalho>& lugares, AbaDeLugares aba,
                                      const QString& busca, std::optional<EstadoDoLugar> estado,
                                      bool porAtividade, std::optional<TipoDeLugar> tipo) {
    const QString termo = busca.trimmed().toLower();
    const auto abaAceita = [aba](TipoDeLugar t) {
        switch (aba) {
        case AbaDeLugares::projetos: return t == TipoDeLugar::projeto;
        // The folders tab takes in projects too, while the projects tab leaves chat folders out.
        case AbaDeLugares::pastas: return t == TipoDeLugar::pasta || t == TipoDeLugar::projeto;
        case AbaDeLugares::ssh: return t == TipoDeLugar::ssh;
        case AbaDeLugares::compartilhadas: return t == TipoDeLugar::compartilhada;
        case AbaDeLugares::todas: return true;
        }
        return false;
    };
    QList<LugarDeTrabalho> r;
    for (const LugarDeTrabalho& l : lugares) {
        if (!abaAceita(l.tipo)) continue;
        if (estado && l.estado != *estado) continue;
        if (tipo && l.tipo != *tipo) continue;
        // Title, subtitle and owner are searched as one text joined by spaces, without case.
        if (!termo.isEmpty() && !(l.titulo + u' ' + l.subtitulo + u' ' + l.dono).toLower().contains(termo)) continue;
        r << l;
    }
    std::stable_sort(r.begin(), r.end(), [porAtividade](const LugarDeTrabalho& a, const LugarDeTrabalho& b) {
        if (porAtividade) {
            // A place with no known activity counts as time 0 and so comes after those with a
            // later one.
            const qint64 x = a.ultimaAtividade ? a.ultimaAtividade->toMSecsSinceEpoch() : 0;
            const qint64 y = b.ultimaAtividade ? b.ultimaAtividade->toMSecsSinceEpoch() : 0;
            if (x != y) return x > y;
        }
        const QString ta = a.titulo.toLower(), tb = b.titulo.toLower();
        if (ta != tb) return ta < tb;
        // The id settles equal titles, so the order does not shift between calls when the input
        // order does.
        return a.id < b.id;
    });
    return r;
}

namespace {
QString comFracao(const QDateTime& em, const QString& formato) {
    // Qt keeps milliseconds only: microseconds never appear.
    return em.toString(formato);
}
} // namespace

QString momentoUtc(const QDateTime& em) {
    // The conversion to UTC has to come first: the Z is added by hand and would be untrue on a
    // local time.
    return comFracao(em.toUTC(), u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

QString momentoLocal(const QDateTime& em) {
    return comFracao(em.toLocalTime(), u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

// Writes what helps to study a connection: type, state, counts and events.
QString diagnosticoDoLugar(const LugarDeTrabalho& lugar, const QList<RegistroDeConexao>& eventos) {
    Json o = Json::object();
    o["formato"] = "lumora-conexoes-v1";
    o["tipo"] = nomeDoTipo(lugar.tipo).toStdString();
    o["estado"] = nomeDoEstado(lugar.estado).toStdString();
    o["conversas"] = lugar.conversas;
    o["tarefas"] = lugar.tarefas;
    Json lista = Json::array();
    // Takes the first 50 events in the order given, so the caller's order decides which ones get
    // in.
    for (qsizetype i = 0; i < eventos.size() && i < 50; ++i) {
        const RegistroDeConexao& r = eventos[i];
        Json e = Json::object();
        e["evento"] = diario_conexoes::nomeDoEvento(r.evento).toStdString();
        e["em"] = momentoUtc(r.em).toStdString();
        // Absent optional values leave their key out instead of writing null.
        if (r.falha) e["falha"] = diario_conexoes::nomeDaFalha(*r.falha).toStdString();
        if (r.duracao) e["duracao_ms"] = *r.duracao;
        if (r.codigo) e["codigo"] = *r.codigo;
        lista.push_back(std::move(e));
    }
    o["eventos"] = std::move(lista);
    return QString::fromUtf8(json::bytes(o));
}

// A project's reference is ambiguous when the registry says so, or when its vault reference or
// name leads to a session at another address. The address key needs no such test because it is
// built from the address itself.
bool referenciaAmbigua(const Projeto& p, const QHash<QString, Json>& sessoes, bool ambiguaNoRegistro) {
    if (ambiguaNoRegistro) return true;
    for (const QString& chave : {p.referenciaCofreSsh(), p.nome}) {
        const auto s = sessoes.constFind(chave);
        if (s != sessoes.cend() && !sessaoSshDoDestino(*s, p.host, p.porta, p.usuario)) return true;
    }
    return false;
}

// Looks for the session of a cloud-hosted project, from the most specific reference to the bare
// address. Each find is checked against the address again, so a key shared by chance does not lend
// its state to this server.
std::optional<Json> sessaoDe(const Projeto& p, const QHash<QString, Json>& sessoes, bool ambigua) {
    if (!projeto::hospedadoNaNuvem(p) || ambigua) return std::nullopt;
    for (const QString& chave : {p.referenciaCofreSsh(), p.nome, chaveDoEndpoint(p.usuario, p.host, p.porta)}) {
        const auto s = sessoes.constFind(chave);
        if (s != sessoes.cend() && sessaoSshDoDestino(*s, p.host, p.porta, p.usuario)) return *s;
    }
    return std::nullopt;
}

// The order of the tests is the precedence. A live connection hides an old failure, and an attempt
// under way hides it too: connected with ultimaFalha set still gives conectado.
EstadoDoLugar estadoSsh(const Projeto& p, const SituacaoSsh& t, const std::optional<Json>& s) {
    // Reading by key needs a JSON object, which sessaoDe guarantees for the sessions it returns.
    const QString estadoDaSessao = s ? QString::fromStdString(s->value("estado", std::string())) : QString();
    if (t.conectado || estadoDaSessao == u"ligada") return EstadoDoLugar::conectado;
    if (t.conectando) return EstadoDoLugar::conectando;
    if (estadoDaSessao == u"conectando" || t.automatica == u"conectando" || t.automatica == u"aguardando")
        return EstadoDoLugar::conectando;
    if (t.automatica == u"precisaEntrar" || !t.ultimaFalha.isEmpty()) return EstadoDoLugar::erro;
    if (s) {
        const auto erro = s->find("erro");
        if (erro != s->end() && !erro->is_null() && !json::formaDeTexto(*erro).isEmpty()) return EstadoDoLugar::erro;
    }
    // For a cloud server no session means that nothing is known, which differs from being
    // disconnected.
    if (projeto::hospedadoNaNuvem(p) && !s) return EstadoDoLugar::desconhecido;
    return EstadoDoLugar::desconectado;
}

QString destino(const Projeto& p) {
    return diario_conexoes::destinoSsh(p.usuario, p.host, p.porta);
}

QList<ConversaDoLugar> chatsDe(const FontesDosLugares& f, const Projeto& p) {
    QList<ConversaDoLugar> r;
    if (!nomeUnicoEhEste(f, p)) return r;
    for (const ConversaDoLugar& c : f.conversas)
        if (c.projeto == p.nome) r << c;
    maisNovasPrimeiro(r);
    return r;
}

// Indexes the conversations anew on each call; reunir keeps that index for all its places instead.
QList<MissaoDoLugar> tarefasDe(const FontesDosLugares& f, const QString& nome, const std::optional<Projeto>& projeto) {
    return tarefasCom(f, nome, projeto, projetosDasConversas(f.conversas));
}

LugaresReunidos reunir(const FontesDosLugares& f) {
    LugaresReunidos r;
    // One pass over the conversations: by project name, and each one's project.
    QHash<QString, QList<qsizetype>> porProjeto;
    const QHash<QString, QString> projetoDaConversa = projetosDasConversas(f.conversas);
    for (qsizetype i = 0; i < f.conversas.size(); ++i)
        porProjeto[f.conversas[i].projeto] << i;
    // The missions by the project of their conversation, in their order.
    QHash<QString, QList<qsizetype>> missoesPorNome;
    for (qsizetype i = 0; i < f.missoes.size(); ++i) {
        const auto c = projetoDaConversa.constFind(f.missoes[i].conversaId);
        if (c != projetoDaConversa.cend()) missoesPorNome[*c] << i;
    }
    // Counts the missions tarefasDe would list, but visits just those filed under the name instead
    // of going through all of them for each place.
    const auto contarTarefas = [&](const QString& nome, const std::optional<Projeto>& projeto) {
        if (projeto && !nomeUnicoEhEste(f, *projeto)) return 0;
        int n = 0;
        for (qsizetype i : missoesPorNome.value(nome))
            if (missaoDoLugar(f.missoes[i], nome, projeto, projetoDaConversa)) ++n;
        return n;
    };
    // Sorted newest first because callers take the first one's time as the last activity.
    const auto conversasDe = [&](const QString& nome) {
        QList<ConversaDoLugar> cs;
        for (qsizetype i : porProjeto.value(nome))
            cs << f.conversas[i];
        maisNovasPrimeiro(cs);
        return cs;
    };

    QList<Projeto> mantidos;
    QSet<QString> identidades;
    QSet<QString> nomes;
    // Recent projects come first, so for a project in both lists the recent entry is the one kept.
    for (const QList<Projeto>* lista : {&f.recentes, &f.conhecidos})
        for (const Projeto& p : *lista) {
            const qint64 apagado = f.projetosApagados.value(p.nome, 0);
            // A deletion holds unless the project was touched later: deleted at 100 and touched at
            // 100 it stays out, touched at 101 it comes back. With no record of a touch the time
            // is 0, so a recorded deletion holds.
            if (apagado > 0 && apagado >= f.projetosEm.value(p.nome, 0)) continue;
            const QString identidade = p.identidadeNoCatalogo();
            if (identidades.contains(identidade)) continue;
            identidades.insert(identidade);
            mantidos << p;
            nomes.insert(p.nome);
        }

    for (const Projeto& p : mantidos) {
        LugarDeTrabalho l;
        // The prefix keeps a project and a chat folder with the same text from sharing an id.
        l.id = u"projeto:"_s + p.identidadeNoCatalogo();
        r.projetoDoLugar.insert(l.id, p);
        const bool ssh = p.remoto();
        const SituacaoSsh situacao = ssh && f.situacaoSsh ? f.situacaoSsh(p) : SituacaoSsh{};
        const bool ambigua = referenciaAmbigua(p, f.sessoesNaNuvem,
                                               f.referenciaSshAmbigua ? f.referenciaSshAmbigua(p)
                                                                      : f.registro->referenciaSshAmbigua(p));
        const std::optional<Json> sessao = sessaoDe(p, f.sessoesNaNuvem, ambigua);
        // A project that does not own its name shows no conversations, the same rule chatsDe
        // follows.
        const QList<ConversaDoLugar> cs = nomeUnicoEhEste(f, p) ? conversasDe(p.nome) : QList<ConversaDoLugar>{};
        std::optional<qint64> ultima;
        // Keeps the latest of the values that are present; if none is, the place has no activity
        // time.
        const auto considerar = [&ultima](std::optional<qint64> v) {
            if (v && (!ultima || *v > *ultima)) ultima = v;
        };
        if (!cs.isEmpty()) considerar(cs.first().atualizadaEm);
        // This table is in seconds and the other times here are in milliseconds, hence the factor;
        // 0 means no record.
        if (const qint64 em = f.projetosEm.value(p.nome, 0); em > 0) considerar(em * 1000);
        if (ssh) {
            considerar(situacao.ultimoRegistro);
            considerar(situacao.ultimaConexao);
        }
        if (ultima) l.ultimaAtividade = deMs(*ultima);
        // A place without SSH has no connection to report on, so its state stays unknown.
        l.estado = ssh ? estadoSsh(p, situacao, sessao) : EstadoDoLugar::desconhecido;
        l.titulo = projeto::nomeVisivel(p);
        // The port is shown when it is not 22: "ana@srv", but "ana@srv:2222".
        if (ssh)
            l.subtitulo = p.usuario + u'@' + p.host + (p.porta != 22 ? u':' + QString::number(p.porta) : QString());
        else
            l.subtitulo = p.caminho;
        const bool daqui = f.daquiMesmo ? f.daquiMesmo(p) : f.registro->daquiMesmo(p);
        // SSH is decided first; after that a network folder or a project from another computer
        // counts as shared.
        l.tipo = ssh ? TipoDeLugar::ssh : (p.naRede() || !daqui) ? TipoDeLugar::compartilhada : TipoDeLugar::projeto;
        // The start of the live session is preferred. Otherwise the last record serves, except for
        // cloud servers, which get no start time from it.
        if (ssh && situacao.conectado && situacao.sessaoDesde)
            l.desde = deMs(*situacao.sessaoDesde);
        else if (ssh && !projeto::hospedadoNaNuvem(p) && situacao.ultimoRegistro)
            l.desde = deMs(*situacao.ultimoRegistro);
        l.conversas = int(cs.size());
        l.tarefas = contarTarefas(p.nome, p);
        // The order decides the owner: a cloud server shows the cloud even when the project names
        // somebody.
        if (projeto::hospedadoNaNuvem(p))
            l.dono = traduzir(f, u"Nuvem do Lumora"_s);
        else if (ssh && (p.dono.trimmed().isEmpty() || p.dono.trimmed() == f.esteComputador))
            // A server is never "this computer": the address under the title says where it is.
            l.dono.clear();
        else if (!p.dono.trimmed().isEmpty())
            l.dono = p.dono.trimmed() == f.esteComputador ? traduzir(f, u"Este computador"_s) : p.dono;
        else
            l.dono = traduzir(f, u"Este aparelho"_s);
        r.lugares << l;
    }

    for (const QString& nome : f.pastasChat) {
        // A folder with the name of a listed project is already shown as that project. Deleted
        // projects were left out of this set, so a folder with such a name still appears.
        if (nomes.contains(nome)) continue;
        LugarDeTrabalho l;
        l.id = u"pasta:"_s + nome;
        // Skips a name repeated in the folder list, which would give two places with one id.
        if (r.pastaDoLugar.contains(l.id)) continue;
        r.pastaDoLugar.insert(l.id, nome);
        const QList<ConversaDoLugar> cs = conversasDe(nome);
        l.titulo = nome;
        l.subtitulo = traduzir(f, u"Pasta de conversas"_s);
        l.tipo = TipoDeLugar::pasta;
        if (!cs.isEmpty()) l.ultimaAtividade = deMs(cs.first().atualizadaEm);
        l.conversas = int(cs.size());
        // Passing no project skips the unique-name test, which makes no sense for a folder.
        l.tarefas = contarTarefas(nome, std::nullopt);
        r.lugares << l;
    }

    // A hash has no order of its own, so this list keeps the PCs in the order in which their first
    // rooms came.
    QStringList ordem;
    QHash<QString, QList<SalaNoPcCompartilhado>> grupos;
    for (const SalaNoPcCompartilhado& s : f.salas) {
        if (!grupos.contains(s.lugarId())) ordem << s.lugarId();
        grupos[s.lugarId()] << s;
    }
    for (const QString& id : ordem) {
        const QList<SalaNoPcCompartilhado>& g = grupos[id];
        LugarDeTrabalho l;
        l.id = id;
        // The rooms of a group share one PC, so the first room's host name serves for the title
        // and the owner.
        l.titulo = traduzir(f, u"PC de {pessoa}"_s).replace(u"{pessoa}"_s, g.first().hostNome);
        l.subtitulo = traduzir(f, u"IA compartilhada pela equipe"_s);
        l.tipo = TipoDeLugar::compartilhada;
        l.estado = f.estadoDosPcs.value(id, EstadoDoLugar::desconhecido);
        qint64 maior = 0;
        for (const SalaNoPcCompartilhado& s : g)
            maior = std::max(maior, s.atividade);
        // A greatest value of 0 means that no room had a time, and the place then shows none
        // instead of 1970.
        if (maior >= 1) l.ultimaAtividade = deMs(maior * 1000);
        l.conversas = int(g.size());
        l.dono = g.first().hostNome;
        r.lugares << l;
    }
    return r;
}

} // namespace lugares_trabalho
