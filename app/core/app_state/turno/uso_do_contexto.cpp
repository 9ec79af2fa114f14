// The context meter: per-message measures cached by the identity of their parts, so
// while an answer streams only the streamed message is measured again.

#include "core/registros/uso_do_contexto.h"

#include "core/app_state/servicos.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/texto/contexto_interno.h"
#include "core/turno/contexto_mencionado.h"
#include "data/personalidade.h"
#include "data/store.h"
#include "llm/cerebro.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Medida {
    MedidaDoTexto valor;
    // The parts it was made from: the same objects mean the same measure.
    QList<const void*> partes;
    QString conversa;
};

// Keyed by message id. Once it holds twice what its last sweep kept (and at least
// kVarrerDesde), the measures of conversations other than the one being measured go: those of
// conversations closed or deleted would otherwise pile up over a long session. A conversation
// longer than kMaximoDeMedidas starts it anew.
struct Medidas {
    QHash<QString, Medida> porMensagem;
    qsizetype mantidas = 0;
};
Medidas& medidas() {
    static Medidas m;
    return m;
}
constexpr qsizetype kVarrerDesde = 1'024;
constexpr qsizetype kMaximoDeMedidas = 20'000;

void guardarMedida(const Message& m, Medida medida) {
    Medidas& cache = medidas();
    if (cache.porMensagem.size() >= std::max(kVarrerDesde, 2 * cache.mantidas)) {
        cache.porMensagem.removeIf([&](const auto& par) { return par.value().conversa != m.conversationId; });
        cache.mantidas = cache.porMensagem.size();
    }
    if (cache.porMensagem.size() >= kMaximoDeMedidas) {
        cache.porMensagem.clear();
        cache.mantidas = 0;
    }
    cache.porMensagem.insert(m.id, std::move(medida));
}

// What the messages alone give the meter.
struct MedidaDasMensagens {
    qint64 mensagens = 0;
    qsizetype nMensagens = 0;
    qsizetype nResumidas = 0;
    qint64 resumo = 0;
    // The context size the server reported with the newest answer that has one.
    std::optional<qint64> medido;
    QStringList ferramentas;
    QStringList arquivos;
};

// What one message gives the meter, with the fields it was read from. The parts and actions
// are held (their objects cannot be changed, and held they cannot be freed and their addresses
// given to others), so the same objects mean the same reading. One is kept for every message of
// the list measured last: what few messages give (a summary, tools, files) is kept apart.
struct LeituraDaMensagem {
    QString id, conversa, status, papel;
    QList<ContentPart> partes;
    QList<AcaoDaIa> acoes;
    std::optional<qint64> tokensIn;
    qint64 tokens = 0;
    std::optional<qint64> tokensContexto;
    struct Raras {
        // Its text's estimate when it is a summary with text.
        std::optional<qint64> resumo;
        QStringList ferramentas, arquivos;
    };
    // None when the message gives none of them.
    std::unique_ptr<const Raras> raras;
    bool compacted = false;
    // Made from a message (a reading made by default stands for none).
    bool lida = false;
    // Failed, queued and internal messages never count.
    bool conta = false;

    bool mesma(const Message& m) const {
        return lida && compacted == m.compacted && tokensIn == m.tokensIn && id == m.id &&
               status == m.status && papel == m.role && conversa == m.conversationId &&
               models::mesmosObjetos(partes, m.parts) && models::mesmosObjetos(acoes, m.acoes);
    }
};

void semRepetir(QStringList& lista, const QString& texto);

LeituraDaMensagem lerMensagem(const JanelaDoContexto& janela, const Message& m) {
    LeituraDaMensagem l{.id = m.id,
                        .conversa = m.conversationId,
                        .status = m.status,
                        .papel = m.role,
                        .partes = m.parts,
                        .acoes = m.acoes,
                        .tokensIn = m.tokensIn,
                        .compacted = m.compacted,
                        .lida = true};
    if (m.status == QLatin1String(models::statusFalhou) || m.status == QLatin1String(models::statusNaFila))
        return l;
    const MedidaDoTexto medida = janela.medidaDoTexto(m);
    if (medida.interno) return l;
    l.conta = true;
    l.tokens = medida.tokens;
    LeituraDaMensagem::Raras raras;
    if (m.role == u"summary")
        if (const QString texto = m.text(); !texto.trimmed().isEmpty())
            raras.resumo = cerebro::estimarTokens(texto.size());
    if (m.role == u"assistant") l.tokensContexto = m.tokensContexto();
    for (const AcaoDaIa& a : m.acoes)
        semRepetir(raras.ferramentas, a.rotulo().trimmed().isEmpty() ? a.ferramenta() : a.rotulo());
    for (const ContentPart& p : m.parts)
        if (p.type() == u"doc") semRepetir(raras.arquivos, p.nome().value_or(QString()));
    for (const ContentPart& p : m.parts)
        if (p.type() == u"image") {
            const QString caminho = p.path().value_or(QString());
            semRepetir(raras.arquivos,
                       caminho.mid(std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\')) + 1));
        }
    if (raras.resumo || !raras.ferramentas.isEmpty() || !raras.arquivos.isEmpty())
        l.raras = std::make_unique<const LeituraDaMensagem::Raras>(std::move(raras));
    return l;
}

// The readings of the list measured last, one per message in its order, and what they gave
// for the conversation it was measured for. A list asked again is compared message by message
// (fields and objects, no text), and only the messages that differ are read again: a new answer
// costs its own messages, not the conversation's. No list is held: holding it would make every
// later change to the open conversation's messages copy them all.
struct UltimaMedidaDoContexto {
    std::vector<LeituraDaMensagem> leituras;
    std::optional<QString> conversa;
    std::optional<MedidaDasMensagens> valor;
};
UltimaMedidaDoContexto& ultimaMedidaDoContexto() {
    static UltimaMedidaDoContexto ultima;
    return ultima;
}

QList<const ContentPart*> contadas(const Message& m) {
    QList<const ContentPart*> lista;
    const bool usuario = m.role == u"user";
    for (const ContentPart& p : m.parts)
        if (p.type() == u"text" || (usuario && p.type() == u"mencao")) lista << &p;
    return lista;
}

void semRepetir(QStringList& lista, const QString& texto) {
    const QString t = texto.trimmed();
    if (!t.isEmpty() && !lista.contains(t)) lista << t;
}

std::optional<qint64> inteiro(const Json& v) {
    if (v.is_number()) return v.is_number_float() ? qint64(v.get<double>()) : v.get<qint64>();
    bool ok = false;
    const qint64 n = json::formaDeTexto(v).toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

MedidaDoTexto JanelaDoContexto::medidaDoTexto(const Message& m) const {
    const auto partes = contadas(m);
    QList<const void*> identidades;
    for (const ContentPart* p : partes)
        identidades << &p->campos();
    const auto& cache = medidas().porMensagem;
    if (const auto it = cache.constFind(m.id); it != cache.constEnd() && it->partes == identidades)
        return it->valor;

    // A single text part is read in place: the end of a long answer is measured without a
    // trimmed copy of it.
    const ContentPart* unica = nullptr;
    int quantas = 0;
    for (const ContentPart* p : partes)
        if (p->type() == u"text" && ++quantas == 1) unica = p;
    QString juntado;
    QStringView texto;
    if (quantas == 1 && unica->text())
        texto = QStringView(*unica->text()).trimmed();
    else if (quantas > 1)
        texto = juntado = m.text();
    qsizetype caracteres = texto.size();
    if (m.role == u"user") {
        QStringList mencoes;
        for (const ContentPart* p : partes)
            if (p->type() == u"mencao" && p->text()) mencoes << *p->text();
        // Joined to the text by a blank line when both are there.
        if (const QString lido = ContextoMencionado::lerContexto(mencoes); !lido.isEmpty())
            caracteres += lido.size() + (caracteres > 0 ? 2 : 0);
    }
    MedidaDoTexto valor;
    valor.tokens = cerebro::estimarTokens(caracteres);
    valor.tokensDoTexto = cerebro::estimarTokens(texto.size());
    valor.interno = contexto_interno::mensagemDeContextoInterno(texto);
    guardarMedida(m, Medida{valor, identidades, m.conversationId});
    return valor;
}

qsizetype JanelaDoContexto::medidasGuardadas() {
    return medidas().porMensagem.size();
}

std::optional<qint64> JanelaDoContexto::janelaContextoDoModelo(const std::optional<QString>& modelo) const {
    const auto perfil = _anfitriao.provedorAtivo();
    if (!perfil || !_anfitriao.ehDaCasa(*perfil)) return std::nullopt;
    QString nome = modelo.value_or(QString()).trimmed();
    if (const auto aberta = _anfitriao.conversaAberta();
        nome.isEmpty() && aberta && !aberta->model.trimmed().isEmpty())
        nome = aberta->model;
    if (nome.isEmpty()) nome = perfil->model;
    const Json* info = json::campo(perfil->modelInfo, json::utf8(nome.trimmed()).c_str());
    if (!info || !info->is_object()) return std::nullopt;
    const Json* l = json::campo(*info, "limits");
    const Json* mt = json::campo(*info, "meta");
    const Json limites = l && l->is_object() ? *l : Json::object();
    const Json meta = mt && mt->is_object() ? *mt : Json::object();
    const std::pair<const Json*, const char*> candidatos[] = {
        {info, "context_window"},     {info, "context_length"}, {&limites, "context_window"},
        {&limites, "context_length"}, {&limites, "context"},    {&meta, "n_ctx"},
    };
    for (const auto& [mapa, chave] : candidatos)
        if (const Json* v = json::campo(*mapa, chave))
            if (const auto n = inteiro(*v); n && *n > 0) return n;
    return std::nullopt;
}

qint64 JanelaDoContexto::_tokensDasFerramentas(const QList<Message>& mensagens) const {
    qint64 total = 0;
    for (const Message& m : mensagens) {
        if (m.compacted || m.role == u"summary") continue;
        for (const AcaoDaIa& a : m.acoes)
            total += cerebro::estimarTokens(a.saida().size()) + cerebro::estimarTokens(a.diff().size());
    }
    return total;
}

namespace {

// The messages' own pass of the meter (those of `conversa` when one is named), from their readings.
MedidaDasMensagens somarAsLeituras(const std::vector<LeituraDaMensagem>& leituras,
                                   const std::optional<QString>& conversa) {
    MedidaDasMensagens u;
    for (const LeituraDaMensagem& l : leituras) {
        if (!l.conta || (conversa && l.conversa != *conversa)) continue;
        if (l.raras) {
            if (l.raras->resumo) u.resumo = *l.raras->resumo;
            for (const QString& f : l.raras->ferramentas)
                semRepetir(u.ferramentas, f);
            for (const QString& a : l.raras->arquivos)
                semRepetir(u.arquivos, a);
        }
        if (l.compacted) ++u.nResumidas;
        if (l.compacted || l.papel == u"summary") continue;
        u.mensagens += l.tokens;
        ++u.nMensagens;
    }
    for (auto it = leituras.crbegin(); it != leituras.crend() && !u.medido; ++it)
        if (it->conta && (!conversa || it->conversa == *conversa) && it->tokensContexto.value_or(0) > 0)
            u.medido = it->tokensContexto;
    return u;
}

} // namespace

UsoDoContexto JanelaDoContexto::usoContextoDetalhadoDe(const QList<Message>& mensagens,
                                                       const std::optional<Conversation>& conversa,
                                                       const std::optional<QString>& modelo) const {
    const std::optional<Conversation> c = conversa ? conversa : _anfitriao.conversaAberta();
    const std::optional<QString> daConversa = c ? std::optional<QString>(c->id) : std::nullopt;
    // Each message is compared with the reading kept at its place and read again only when it
    // differs; the sums are made again only when a reading or the conversation changed.
    UltimaMedidaDoContexto& ultima = ultimaMedidaDoContexto();
    std::vector<LeituraDaMensagem>& leituras = ultima.leituras;
    const size_t quantas = size_t(mensagens.size());
    bool mudou = leituras.size() != quantas;
    // One more reading per message a conversation gains: grown by an eighth, not doubled, and
    // given back when a much shorter list is measured.
    if (leituras.capacity() < quantas) {
        leituras.reserve(quantas + quantas / 8);
    } else if (leituras.capacity() > 2 * quantas + 64) {
        leituras.resize(quantas);
        leituras.shrink_to_fit();
    }
    leituras.resize(quantas);
    for (qsizetype i = 0; i < mensagens.size(); ++i) {
        LeituraDaMensagem& l = leituras[size_t(i)];
        if (l.mesma(mensagens.at(i))) continue;
        l = lerMensagem(*this, mensagens.at(i));
        mudou = true;
    }
    if (mudou || !ultima.valor || ultima.conversa != daConversa) {
        ultima.conversa = daConversa;
        ultima.valor = somarAsLeituras(leituras, daConversa);
    }
    const MedidaDasMensagens& dasMensagens = *ultima.valor;
    UsoDoContexto u;
    u.mensagens = dasMensagens.mensagens;
    u.nMensagens = dasMensagens.nMensagens;
    u.nResumidas = dasMensagens.nResumidas;
    u.resumo = dasMensagens.resumo;
    u.ferramentas = dasMensagens.ferramentas;
    u.arquivos = dasMensagens.arquivos;

    QStringList sistemas;
    if (servicos::store().preferenciasCarregadas())
        semRepetir(sistemas, personalidade::promptDaPersonalidade(
                                 personalidade::tomPersonalidadeDe(servicos::store().personalidade()),
                                 servicos::store().personalidadePersonalizada()));
    if (c) semRepetir(sistemas, c->systemPrompt);
    if (const auto perfil = _anfitriao.provedorDaConversa(c)) semRepetir(sistemas, perfil->systemPrompt);
    for (const QString& s : sistemas)
        u.sistema += cerebro::estimarTokens(s.size());

    const std::optional<qint64> medido = dasMensagens.medido;
    if (medido) {
        u.sistema = std::min<qint64>(std::max(u.sistema, *medido - u.resumo - u.mensagens), 2'147'483'648LL);
        u.medidoPeloServidor = true;
    }
    u.usados = u.resumo + u.mensagens + u.sistema;
    if (medido) u.usados = std::max(u.usados, *medido);
    u.janela = janelaContextoDoModelo(modelo ? modelo : (c ? std::optional<QString>(c->model) : std::nullopt))
                   .value_or(0);

    u.nArquivos = u.arquivos.size();
    u.nFerramentas = u.ferramentas.size();
    if (u.janela > 0) u.fracao = std::clamp(double(u.usados) / double(u.janela), 0.0, 1.0);
    u.livre = u.janela >= 1 && u.janela - u.usados >= 1 ? u.janela - u.usados : 0;
    u.nMcps = c ? _anfitriao.mcpsAtivosDe(c) : 0;
    return u;
}
