/*
 * Turns mailbox accounts, conversations, messages, send results and the window's appearance into
 * JSON and back into typed values. The writers build a fixed set of keys, and the readers look up
 * the same names, so a key renamed on one side must be renamed on the other. Readers hold no
 * state: they check shapes through a few shared primitives and throw a format error carrying a
 * short word, so a bad value yields no partial object. Those given a target conversation also
 * refuse data whose ids differ from it. A snapshot nests the smaller writers' output, and each
 * section has its own reader.
 */
#include "mensagens/janela/janela_mensagens_codec.h"

#include "mensagens/site/perfil_visitante_site.h"

#include <cmath>

namespace {

// Built here but thrown by the caller, so the `throw` stays visible where the flow ends.
json::ErroDeFormato falha(const char* palavra) {
    return json::ErroDeFormato(palavra);
}

// An absent key gives a null pointer, while a key holding JSON null gives a valid pointer to that
// null, so callers that treat both alike must test both. The pointer reaches into `objeto` and
// lasts only as long as it does.
const Json* valorDe(const Json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    return it == objeto.end() ? nullptr : &*it;
}

// Lenient on purpose of reading flags: absent, null, 1 or "true" all count as false, and nothing
// is thrown. Where a missing flag must be an error, lerMensagem checks the boolean itself.
bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = valorDe(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

Json textosJson(const QStringList& lista) {
    // Starting from an array makes an empty list come out as [] and not as null.
    Json a = Json::array();
    for (const QString& s : lista)
        a.push_back(json::js(s));
    return a;
}

// Only the named keys of a map, each when present; null without a map.
Json soChaves(const std::optional<Json>& mapa, std::initializer_list<const char*> chaves) {
    if (!mapa || !mapa->is_object()) return nullptr;
    // A map with none of the named keys becomes {}, which mapaOuNada reads back as a present,
    // empty map; only null reads back as nothing.
    Json o = Json::object();
    for (const char* c : chaves)
        if (const Json* v = valorDe(*mapa, c)) o[c] = *v;
    return o;
}

// Absent and null both mean "no map"; anything else that is not an object throws instead of
// passing for nothing.
std::optional<Json> mapaOuNada(const Json& objeto, const char* chave) {
    const Json* v = valorDe(objeto, chave);
    if (!v || v->is_null()) return std::nullopt;
    return CodecJanelaConversa::mapa(*v);
}

// A closed set, compared exactly: lerConta refuses the account for any other role, so a new role
// has to be added here before the window can open with it.
bool papelConhecido(const QString& papel) {
    return papel == u"dono" || papel == u"administrar" || papel == u"responder" || papel == u"ver";
}

} // namespace

// The text before the first colon: "a:b:c" gives "a", and an id without a colon is its own
// channel. lerConta holds the account's channel to this value.
QString AlvoConversaMensagens::canal() const {
    const qsizetype i = caixaId.indexOf(u':');
    return i < 0 ? caixaId : caixaId.left(i);
}

Json AparenciaJanelaConversa::paraJson() const {
    return Json{{"tema", json::js(tema)},
                {"escalaFonte", escalaFonte},
                {"idioma", json::js(idioma)},
                {"pidPai", pidPai}};
}

// Stricter than the codec's other readers: all four keys must be present with the right type, and
// none has a default. Unknown keys are ignored.
AparenciaJanelaConversa AparenciaJanelaConversa::deJson(const Json& valor) {
    const auto invalida = [] { return falha("aparencia_janela_invalida"); };
    if (!valor.is_object()) throw invalida();
    const Json* tema = valorDe(valor, "tema");
    const Json* escala = valorDe(valor, "escalaFonte");
    const Json* idioma = valorDe(valor, "idioma");
    const Json* pid = valorDe(valor, "pidPai");
    if (!tema || !tema->is_string() || !escala || !escala->is_number() || !idioma || !idioma->is_string() ||
        !pid || !pid->is_number_integer())
        throw invalida();
    AparenciaJanelaConversa a;
    a.tema = json::qs(*tema);
    a.escalaFonte = escala->get<double>();
    a.idioma = json::qs(*idioma);
    if (a.tema != u"system" && a.tema != u"light" && a.tema != u"dark") throw invalida();
    // The finite test is needed because both comparisons are false for NaN, which would otherwise
    // pass as in range. The limits themselves, 0.5 and 3.0, are accepted.
    if (!std::isfinite(a.escalaFonte) || a.escalaFonte < 0.5 || a.escalaFonte > 3.0) throw invalida();
    if (a.idioma != u"pt" && a.idioma != u"en" && a.idioma != u"es" && a.idioma != u"ja") throw invalida();
    if (pid->is_number_unsigned() ? pid->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                                  : pid->get<std::int64_t>() <= 0)
        throw invalida();
    a.pidPai = pid->get<std::int64_t>();
    return a;
}

// ---- primitives ----

const Json& CodecJanelaConversa::mapa(const Json& valor) {
    // Checks the shape only and returns the same reference without copying, so the result must not
    // outlive `valor`.
    if (!valor.is_object()) throw falha("objeto_janela_invalido");
    return valor;
}

// The default stands in for an absent or null value only; an empty string is kept as written, and
// a number or boolean throws.
QString CodecJanelaConversa::texto(const Json& objeto, const char* chave, const QString& padrao) {
    const Json* v = valorDe(objeto, chave);
    if (!v || v->is_null()) return padrao;
    if (!v->is_string()) throw falha("texto_janela_invalido");
    return json::qs(*v);
}

// Reads a whole number from 0 to INT64_MAX. Absent or null gives 0, so callers cannot tell a
// missing value from a zero; negatives and fractional types, even 3.0, throw.
qint64 CodecJanelaConversa::inteiro(const Json& objeto, const char* chave) {
    const Json* v = valorDe(objeto, chave);
    if (!v || v->is_null()) return 0;
    // Parsed non-negative numbers are stored as unsigned, and is_number_integer is true for them
    // too, so this case comes first. Without the bound, 9223372036854775808 would turn negative in
    // the cast.
    if (v->is_number_unsigned()) {
        if (v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) throw falha("inteiro_janela_invalido");
        return static_cast<qint64>(v->get<std::uint64_t>());
    }
    if (!v->is_number_integer() || v->get<std::int64_t>() < 0) throw falha("inteiro_janela_invalido");
    return v->get<std::int64_t>();
}

// One element that is not text refuses the whole list. Order and duplicates are kept. Callers
// handle an absent key themselves, since this takes a value and not a key.
QStringList CodecJanelaConversa::textos(const Json& valor) {
    if (valor.is_null()) return {};
    if (!valor.is_array()) throw falha("lista_janela_invalida");
    QStringList l;
    l.reserve(static_cast<qsizetype>(valor.size()));
    for (const Json& e : valor) {
        if (!e.is_string()) throw falha("lista_janela_invalida");
        l << json::qs(e);
    }
    return l;
}

// Keeps data of another conversation from being read as this one's. Only the mailbox and
// conversation ids are compared; `contaLumora` plays no part.
void CodecJanelaConversa::conferirAlvo(const Json& objeto, const AlvoConversaMensagens& alvo) {
    if (texto(objeto, "caixaId") != alvo.caixaId || texto(objeto, "conversaId") != alvo.conversaId)
        throw falha("alvo_janela_invalido");
}

// ---- writers ----

Json CodecJanelaConversa::mensagem(const MensagemMsg& m) {
    // The ids, time, direction, internal mark and status travel beside "dados", because
    // lerMensagem takes them from here and hands them to deDados separately.
    return Json{{"caixaId", json::js(m.conta_id)},
                {"conversaId", json::js(m.conversa_id)},
                {"id", json::js(m.id)},
                {"ts", m.ts},
                {"minha", m.minha},
                {"interna", m.interna},
                {"status", json::js(m.status)},
                {"dados", m.dadosJson()}};
}

Json CodecJanelaConversa::conversa(const ConversaMsg& c) {
    // Counters and last-entry marks sit at the top level and the descriptive fields under "meta";
    // lerConversa looks for each at that level only.
    return Json{{"caixaId", json::js(c.conta_id)},
                {"conversaId", json::js(c.conversa_id)},
                {"ultimoEm", c.ultimo_em},
                {"naoLidas", c.nao_lidas},
                {"ultimaEntradaEm", c.ultima_entrada_em},
                {"ultimaEntradaId", json::js(c.ultima_entrada_id)},
                {"meta", c.metaJson()}};
}

Json CodecJanelaConversa::conta(const ContaMensageiro& c) {
    // The conditional yields a temporary whose life this reference extends to the end of the
    // function; the pointers taken into `m` below depend on it.
    const Json& m = c.mapa.is_object() ? c.mapa : Json::object();
    const QString canal = c.canal();
    const Json* canalNome = valorDe(m, "canal_nome");
    // A missing, non-text or empty channel name falls back to the channel, and an empty nickname
    // then falls back to this name: channel "site" with neither set shows "site" for both.
    const QString nomeDoCanal =
        canalNome && canalNome->is_string() && !json::qs(*canalNome).isEmpty() ? json::qs(*canalNome) : canal;
    const Json* cor = valorDe(m, "cor");
    qint64 pessoas = 1;
    if (const Json* p = valorDe(m, "pessoas"); p && p->is_number_integer()) pessoas = p->get<std::int64_t>();
    // Only "reagir" crosses to the window; any other feature is dropped silently, so a new one
    // needs to be let through here.
    Json recursos = Json::array();
    if (const Json* r = valorDe(m, "recursos_mensagens"); r && r->is_array())
        for (const Json& e : *r)
            if (e == "reagir") recursos.push_back(e);
    // Every key is written each time, with a fallback where the account has no value. Other keys
    // of the account's map stay behind.
    return Json{{"id", json::js(c.id)},
                {"canal", json::js(canal)},
                {"canal_nome", json::js(nomeDoCanal)},
                {"apelido", json::js(c.apelido.isEmpty() ? nomeDoCanal : c.apelido)},
                {"pista", json::js(c.dica)},
                {"dominios", textosJson(c.dominios)},
                {"cor", cor && cor->is_string() ? *cor : Json("")},
                {"papel", json::js(c.papel())},
                {"compartilhada", c.compartilhada()},
                {"pessoas", pessoas},
                {"bridge_chatwoot", verdadeiro(m, "bridge_chatwoot")},
                {"recursos_mensagens", recursos}};
}

// No conversation or no pinned message is written as null, which lerLeitura reads as absent. The
// page size is not limited here, but the reader refuses more than 200 messages, so the caller must
// stay within that.
Json CodecJanelaConversa::leitura(const LeituraConversaMensagens& l) {
    Json mensagens = Json::array();
    for (const MensagemMsg& m : l.mensagens)
        mensagens.push_back(mensagem(m));
    return Json{{"revisao", l.revisao},
                {"conversa", l.conversa ? conversa(*l.conversa) : Json()},
                {"mensagens", std::move(mensagens)},
                {"fixada", l.fixada ? mensagem(*l.fixada) : Json()}};
}

// The three maps are cut down to the keys named here, so anything else they hold does not reach
// the window. "modoEfetivo" is always an object, as lerOperacional requires.
Json CodecJanelaConversa::operacional(const EstadoOperacionalConversa& o) {
    return Json{{"quemResponde", soChaves(o.quemResponde, {"nome", "estado", "ate"})},
                {"atribuida", soChaves(o.atribuida, {"id", "nome"})},
                {"precisa", soChaves(o.precisa, {"motivo"})},
                {"etiquetas", textosJson(o.etiquetas)},
                {"modoEscolhido", json::js(o.modoEscolhido)},
                {"modoEfetivo", Json{{"modo", json::js(o.modoEfetivo.modo)},
                                     {"comRegras", o.modoEfetivo.comRegras},
                                     {"precisaDeVoce", o.modoEfetivo.precisaDeVoce}}}};
}

Json CodecJanelaConversa::envio(const EnvioDaConversa& e) {
    return Json{{"mensagem", e.mensagem ? mensagem(*e.mensagem) : Json()},
                {"intencaoJaGuardada", e.intencaoJaGuardada},
                {"falhaPersistenciaLocal", e.falhaPersistenciaLocal}};
}

Json CodecJanelaConversa::retrato(const AlvoConversaMensagens& alvo, const AparenciaJanelaConversa& aparencia,
                                  const ContaMensageiro& c, const LeituraConversaMensagens& l,
                                  const EstadoOperacionalConversa& o) {
    // The parts are not compared with `alvo` while writing; lerConta and lerLeitura do that when
    // they read their sections.
    return Json{{"alvo", Json{{"contaLumora", json::js(alvo.contaLumora)},
                              {"caixaId", json::js(alvo.caixaId)},
                              {"conversaId", json::js(alvo.conversaId)}}},
                {"aparencia", aparencia.paraJson()},
                {"conta", conta(c)},
                {"leitura", leitura(l)},
                {"operacional", operacional(o)}};
}

// ---- readers ----

MensagemMsg CodecJanelaConversa::lerMensagem(const Json& valor,
                                             const std::optional<AlvoConversaMensagens>& alvo) {
    // Without a target the message's own ids are taken as they come, and they still may not be
    // empty.
    const Json& o = mapa(valor);
    if (alvo) conferirAlvo(o, *alvo);
    const QString id = texto(o, "id");
    const QString caixa = texto(o, "caixaId");
    const QString conversa = texto(o, "conversaId");
    // Both flags must be real booleans: read leniently, a missing one would turn the user's own
    // message into a received one, or an internal note into an ordinary message.
    const Json* minha = valorDe(o, "minha");
    const Json* interna = valorDe(o, "interna");
    if (id.isEmpty() || caixa.isEmpty() || conversa.isEmpty() || !minha || !minha->is_boolean() || !interna ||
        !interna->is_boolean())
        throw falha("mensagem_janela_invalida");
    const qint64 ts = inteiro(o, "ts");
    const QString status = texto(o, "status");
    const Json* dados = valorDe(o, "dados");
    if (!dados) throw falha("objeto_janela_invalido");
    mapa(*dados);
    // `interna` goes before `minha`; both are plain booleans, so swapping them would compile
    // without a warning.
    return MensagemMsg::deDados(caixa, conversa, *dados, id, interna->get<bool>(), minha->get<bool>(), status,
                                ts);
}

ConversaMsg CodecJanelaConversa::lerConversa(const Json& valor, const AlvoConversaMensagens& alvo) {
    const Json& o = mapa(valor);
    conferirAlvo(o, alvo);
    const Json* metaValor = valorDe(o, "meta");
    if (!metaValor) throw falha("objeto_janela_invalido");
    const Json& meta = mapa(*metaValor);
    // The ids come from the target, which conferirAlvo has just found equal to those in the value.
    ConversaMsg c = ConversaMsg::nova(alvo.caixaId, alvo.conversaId);
    c.ultimo_em = inteiro(o, "ultimoEm");
    c.nao_lidas = inteiro(o, "naoLidas");
    c.ultima_entrada_em = inteiro(o, "ultimaEntradaEm");
    c.ultima_entrada_id = texto(o, "ultimaEntradaId");
    c.nome_perfil = texto(meta, "nome_perfil");
    c.nome_agenda = texto(meta, "nome_agenda");
    c.origem_site = texto(meta, "origem_site");
    c.previa = texto(meta, "previa");
    c.previa_autor = texto(meta, "previa_autor");
    c.previa_por_id = texto(meta, "previa_por_id");
    c.previa_por_nome = texto(meta, "previa_por_nome");
    c.departamento = texto(meta, "departamento");
    c.foto = texto(meta, "foto");
    c.rascunho = texto(meta, "rascunho");
    c.fixada_local = texto(meta, "fixada_local");
    // A conversation without a state counts as open, "aberta"; an empty state stays empty.
    c.estado = texto(meta, "estado", u"aberta"_qs);
    c.previa_minha = verdadeiro(meta, "previa_minha");
    c.spam = verdadeiro(meta, "spam");
    const Json* etiquetas = valorDe(meta, "etiquetas");
    c.etiquetas = etiquetas ? textos(*etiquetas) : QStringList();
    // A null profile is handed to doCache as well, unlike the suggestion below, where null leaves
    // the field unset.
    if (const Json* perfil = valorDe(meta, "perfil_visitante"))
        c.perfil_visitante = PerfilVisitanteSite::doCache(*perfil);
    if (const Json* sugestao = valorDe(meta, "sugestao_ia"); sugestao && !sugestao->is_null())
        c.sugestao_ia = mapa(*sugestao);
    // Follow, archive and deletion marks belong to the main process's store, not to the window.
    c.acompanhada = false;
    c.arquivada_site = false;
    c.revisao_site = 0;
    c.exclusao_site_ate = 0;
    return c;
}

// Identity is checked on the raw value, before deMapa sees it: for the mailbox "site:12" the id
// must be "site:12" and the channel "site". Every failure here gives the same word.
ContaMensageiro CodecJanelaConversa::lerConta(const Json& valor, const AlvoConversaMensagens& alvo) {
    const auto invalida = [] { return falha("conta_janela_invalida"); };
    if (!valor.is_object()) throw invalida();
    const Json* id = valorDe(valor, "id");
    const Json* canal = valorDe(valor, "canal");
    const Json* papel = valorDe(valor, "papel");
    if (!id || !id->is_string() || json::qs(*id) != alvo.caixaId || !canal || !canal->is_string() ||
        json::qs(*canal) != alvo.canal() || !papel || !papel->is_string() ||
        !papelConhecido(json::qs(*papel)))
        throw invalida();
    // Written again, so the window holds exactly the account document's normalised keys.
    return ContaMensageiro::deMapa(conta(ContaMensageiro::deMapa(valor)));
}

LeituraConversaMensagens CodecJanelaConversa::lerLeitura(const Json& valor,
                                                         const AlvoConversaMensagens& alvo) {
    const Json& o = mapa(valor);
    const Json* mensagens = valorDe(o, "mensagens");
    // Exactly 200 messages pass and 201 do not; an empty page is valid, a missing list is not.
    if (!mensagens || !mensagens->is_array() || mensagens->size() > 200)
        throw falha("pagina_janela_invalida");
    LeituraConversaMensagens l;
    QSet<QString> vistos;
    for (const Json& e : *mensagens) {
        MensagemMsg m = lerMensagem(e, alvo);
        // A repeated id refuses the whole page instead of dropping the copy. The pinned message is
        // read apart from this set, so it may also appear in the page.
        if (vistos.contains(m.id)) throw falha("pagina_janela_duplicada");
        // The id is recorded before `m` is moved into the list, since the move may leave it empty.
        vistos.insert(m.id);
        l.mensagens << std::move(m);
    }
    l.revisao = inteiro(o, "revisao");
    if (const Json* c = valorDe(o, "conversa"); c && !c->is_null()) l.conversa = lerConversa(*c, alvo);
    if (const Json* f = valorDe(o, "fixada"); f && !f->is_null()) l.fixada = lerMensagem(*f, alvo);
    return l;
}

// Takes no target, because this state carries no conversation ids to compare.
EstadoOperacionalConversa CodecJanelaConversa::lerOperacional(const Json& valor) {
    const Json& o = mapa(valor);
    const Json* efetivoValor = valorDe(o, "modoEfetivo");
    if (!efetivoValor) throw falha("objeto_janela_invalido");
    const Json& efetivo = mapa(*efetivoValor);
    EstadoOperacionalConversa e;
    e.quemResponde = mapaOuNada(o, "quemResponde");
    e.atribuida = mapaOuNada(o, "atribuida");
    e.precisa = mapaOuNada(o, "precisa");
    const Json* etiquetas = valorDe(o, "etiquetas");
    e.etiquetas = etiquetas ? textos(*etiquetas) : QStringList();
    // An absent choice reads as "padrao" and an absent effective mode as "desligado", so missing
    // data never switches the automatic mode on.
    e.modoEscolhido = texto(o, "modoEscolhido", u"padrao"_qs);
    e.modoEfetivo.modo = texto(efetivo, "modo", u"desligado"_qs);
    e.modoEfetivo.comRegras = verdadeiro(efetivo, "comRegras");
    e.modoEfetivo.precisaDeVoce = verdadeiro(efetivo, "precisaDeVoce");
    return e;
}

EnvioDaConversa CodecJanelaConversa::lerEnvio(const Json& valor, const AlvoConversaMensagens& alvo) {
    const Json& o = mapa(valor);
    EnvioDaConversa e;
    // Absent and null both leave the result without a message; one that belongs to another
    // conversation throws.
    if (const Json* m = valorDe(o, "mensagem"); m && !m->is_null()) e.mensagem = lerMensagem(*m, alvo);
    e.intencaoJaGuardada = verdadeiro(o, "intencaoJaGuardada");
    e.falhaPersistenciaLocal = verdadeiro(o, "falhaPersistenciaLocal");
    return e;
}
