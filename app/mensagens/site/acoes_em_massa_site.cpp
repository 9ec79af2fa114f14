/*
 * Keeps a selection of conversation keys, decides whether a bulk action may run on it, builds the
 * request body and checks the answer. Touches and select-all change SelecaoDeConversasSite;
 * alvoDeConversaSite condenses a conversation into the flags that impedimentoDaAcaoSite tests.
 * corpoDaAcao writes the request, and eventosConfirmados accepts an answer only when it covers the
 * keys it is given, so those must belong to the conversations that were sent. Only the selection
 * object holds state; the free functions work on their arguments alone.
 */
#include "mensagens/site/acoes_em_massa_site.h"

#include "mensagens/site/arquivo_site_textos.h"
#include "mensagens/conversa/conversa_mensagens.h"

#include <QSet>

using namespace Qt::StringLiterals;

// ---- Selection

void SelecaoDeConversasSite::tocar(const QString& chave, const QStringList& lista, bool alternar,
                                   bool shift) {
    // Both indexes are taken before anything changes, so a key missing from `lista` leaves
    // selection and anchor as they were. An anchor filtered out of the list gives -1, and a Shift
    // touch then counts as a plain one.
    const qsizetype a = _ancora ? lista.indexOf(*_ancora) : -1;
    const qsizetype b = lista.indexOf(chave);
    if (b < 0) return;
    // With A, B, C, D and anchor B, Shift on D selects B, C, D; Shift on A then gives A, B,
    // because the anchor does not move here. With `alternar` the range is added to the selection
    // and nothing is toggled off.
    if (shift && a >= 0) {
        if (!alternar) _chaves.clear();
        for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
            if (!_chaves.contains(lista[i])) _chaves << lista[i];
        return;
    }
    if (!alternar) _chaves.clear();
    if (!_chaves.removeOne(chave)) _chaves << chave;
    // Also when it was just removed: a Shift range still starts from it.
    _ancora = chave;
}

void SelecaoDeConversasSite::todas(const QStringList& chaves) {
    for (const QString& c : chaves)
        if (!_chaves.contains(c)) _chaves << c;
}

void SelecaoDeConversasSite::limpar() {
    _chaves.clear();
    _ancora.reset();
}

void SelecaoDeConversasSite::conciliar(const QStringList& selecionaveis) {
    const QSet<QString> ficam(selecionaveis.begin(), selecionaveis.end());
    _chaves.removeIf([&](const QString& c) { return !ficam.contains(c); });
    // A key toggled off in tocar stays the anchor while unselected; this drops it even if it is
    // still selectable.
    if (_ancora && !_chaves.contains(*_ancora)) _ancora.reset();
}

namespace acoes_em_massa_site {

// These strings are also lookup keys of the table behind textoSite: a label changed here alone
// comes back untranslated in English and Japanese.
QString rotulo(AcaoEmMassaSite acao) {
    switch (acao) {
    case AcaoEmMassaSite::arquivar:
        return u"Arquivar"_s;
    case AcaoEmMassaSite::desarquivar:
        return u"Desarquivar"_s;
    case AcaoEmMassaSite::lida:
        return u"Marcar como lida"_s;
    case AcaoEmMassaSite::naoLida:
        return u"Marcar como não lida"_s;
    case AcaoEmMassaSite::etiquetas:
        return u"Etiquetar"_s;
    case AcaoEmMassaSite::concluir:
        return u"Concluir"_s;
    case AcaoEmMassaSite::excluir:
        return u"Excluir"_s;
    }
    return {};
}

QString nomeNoFio(AcaoEmMassaSite acao) {
    switch (acao) {
    case AcaoEmMassaSite::arquivar:
        return u"arquivar"_s;
    case AcaoEmMassaSite::desarquivar:
        return u"desarquivar"_s;
    case AcaoEmMassaSite::lida:
        return u"lida"_s;
    case AcaoEmMassaSite::naoLida:
        return u"nao_lida"_s;
    case AcaoEmMassaSite::etiquetas:
        return u"etiquetas"_s;
    case AcaoEmMassaSite::concluir:
        return u"concluir"_s;
    case AcaoEmMassaSite::excluir:
        return u"excluir"_s;
    }
    return {};
}

QString icone(AcaoEmMassaSite acao) {
    switch (acao) {
    case AcaoEmMassaSite::arquivar:
        return u"arquivar"_s;
    case AcaoEmMassaSite::desarquivar:
        return u"desarquivar"_s;
    case AcaoEmMassaSite::lida:
        return u"marcado"_s;
    case AcaoEmMassaSite::naoLida:
        return u"email"_s;
    case AcaoEmMassaSite::etiquetas:
        return u"organizar"_s;
    case AcaoEmMassaSite::concluir:
        return u"check"_s;
    case AcaoEmMassaSite::excluir:
        return u"lixeira"_s;
    }
    return {};
}

AlvoDeSelecaoSite alvoDeConversaSite(const ConversaMsg& conversa, const std::optional<ContaMensageiro>& conta,
                                     const Json& meta) {
    AlvoDeSelecaoSite a;
    a.canal = conversa.conta_id.section(u':', 0, 0);
    if (!conversa.conta_id.contains(u':')) a.canal = conversa.conta_id;
    a.papel = conta ? conta->papel() : u"ver"_s;
    // Three outcomes: true, false, or none when the key is missing or not a boolean. The two
    // capability checks below read none in opposite ways.
    const auto bandeira = [](const Json& m, const char* chave) -> std::optional<bool> {
        const Json* v = m.is_object() ? json::campo(m, chave) : nullptr;
        if (!v || !v->is_boolean()) return std::nullopt;
        return v->get<bool>();
    };
    const Json mapa = conta ? conta->mapa : Json::object();
    // Either source can grant bulk actions and silence grants nothing, while deletion below stays
    // open unless one source says false. With neither key present anywhere, emMassa is false and
    // exclusaoLiberada is true.
    a.emMassa = bandeira(mapa, "site_conversas_v1") == true || bandeira(meta, "site_conversas_v1") == true;
    a.noArquivo = conversa.noArquivoSite();
    a.concluida = conversa.estado == u"concluida";
    a.exclusaoPendente = conversa.exclusao_site_ate > 0;
    a.sincronizada = conversa.revisao_site > 0;
    a.exclusaoLiberada =
        bandeira(mapa, "site_exclusao_v1") != false && bandeira(meta, "site_exclusao_v1") != false;
    return a;
}

QString textoSite(const QString& texto, const QString& codigo) {
    return arquivo_site_textos::textoArquivoSite(texto, codigo);
}

QStringList etiquetasDigitadas(const QString& texto) {
    QStringList r = conversa_mensagens::etiquetasDoTexto(texto);
    r.removeDuplicates();
    return r;
}

Json corpoDaAcao(const QString& operacao, AcaoEmMassaSite acao, const std::vector<ConversaMsg>& conversas,
                 const std::optional<QStringList>& etiquetas, const std::optional<QString>& motivo) {
    Json alvos = Json::array();
    for (const ConversaMsg& c : conversas)
        alvos.push_back(Json{{"conta", json::js(c.conta_id)},
                             {"conversa", json::js(c.conversa_id)},
                             {"revisao", c.revisao_site}});
    Json corpo = Json::object();
    corpo["operacao"] = json::js(operacao);
    corpo["acao"] = json::js(nomeNoFio(acao));
    corpo["alvos"] = std::move(alvos);
    // Labels win when both are given, and an empty list is still sent as [].
    if (etiquetas) {
        Json lista = Json::array();
        for (const QString& e : *etiquetas)
            lista.push_back(json::js(e));
        corpo["etiquetas"] = std::move(lista);
    } else if (motivo) {
        corpo["motivo"] = json::js(*motivo);
    }
    return corpo;
}

std::optional<std::vector<Json>> eventosConfirmados(const Json& resposta, const QStringList& chavesDosAlvos) {
    if (!resposta.is_object()) return std::nullopt;
    const Json* ok = json::campo(resposta, "ok");
    if (!ok || !ok->is_boolean() || !ok->get<bool>()) return std::nullopt;
    const QSet<QString> alvos(chavesDosAlvos.begin(), chavesDosAlvos.end());
    const Json* lista = json::campo(resposta, "eventos");
    if (lista && !lista->is_array()) return std::nullopt;
    std::vector<Json> eventos;
    QSet<QString> vistas;
    // A missing "eventos" counts as an empty list. Elements that are not objects are skipped, but
    // an object that fails one test rejects the whole answer.
    for (const Json& e : lista ? *lista : Json::array()) {
        if (!e.is_object()) continue;
        const QString chave =
            registros_mensagens::textoDe(e, "conta") + u'|' + registros_mensagens::textoDe(e, "conversa");
        const Json* revisao = json::campo(e, "revisao");
        const Json* arquivada = json::campo(e, "arquivada");
        const Json* excluida = json::campo(e, "excluida");
        if (registros_mensagens::textoDe(e, "t") != u"site_estado" || !revisao ||
            !revisao->is_number_integer() || revisao->get<qint64>() <= 0 || !arquivada ||
            !arquivada->is_boolean() || !excluida || !excluida->is_boolean() || !alvos.contains(chave) ||
            vistas.contains(chave))
            return std::nullopt;
        vistas.insert(chave);
        eventos.push_back(e);
    }
    // Each key seen is a distinct target, so equal sizes mean that all were covered. Three targets
    // with two events yield none; no targets and no events yield an empty list.
    if (vistas.size() != alvos.size()) return std::nullopt;
    return eventos;
}

qint64 segundosParaDesfazer(const Json& resposta) {
    const Json* s = resposta.is_object() ? json::campo(resposta, "desfazer_segundos") : nullptr;
    if (!s || !s->is_number()) return 0;
    const double v = s->get<double>();
    // The range is settled before the cast, since converting an out-of-range double is undefined.
    // The negated test also catches NaN: -5 and NaN give 0, 100000 gives 86400, 7.9 gives 7.
    if (!(v >= 0) || v > 86'400) return v > 86'400 ? 86'400 : 0;
    return qint64(v);
}

} // namespace acoes_em_massa_site

namespace selecao_site {

// The order decides which text is shown: an unsynchronised conversation in an inbox with role
// "ver" reports the synchronisation, not the permission. One failing target blocks the whole
// selection. The texts are keys of the translation table, so a change here needs the same change
// there.
std::optional<QString> impedimentoDaAcaoSite(AcaoEmMassaSite acao, const QList<AlvoDeSelecaoSite>& alvos) {
    const auto algum = [&](auto&& f) { return std::any_of(alvos.begin(), alvos.end(), f); };
    const auto responde = [](const QString& p) {
        return p == u"dono" || p == u"administrar" || p == u"responder";
    };
    if (alvos.isEmpty()) return u"Selecione uma conversa."_s;
    // 500 targets pass and 501 do not; the number is also spelled out in the text, so
    // kLimiteDeAlvos cannot change alone.
    if (alvos.size() > acoes_em_massa_site::kLimiteDeAlvos) return u"Selecione até 500 conversas por ação."_s;
    if (algum([](const AlvoDeSelecaoSite& a) { return a.canal != u"site"; }))
        return u"Esta ação vale apenas para conversas do site."_s;
    if (algum([](const AlvoDeSelecaoSite& a) { return !a.emMassa; }))
        return u"Esta caixa ainda não oferece ações em massa."_s;
    if (algum([](const AlvoDeSelecaoSite& a) { return !a.sincronizada; }))
        return u"Atualize a lista para sincronizar o estado do site."_s;
    if (algum([](const AlvoDeSelecaoSite& a) { return a.exclusaoPendente; }))
        return u"Há uma exclusão aguardando o prazo para desfazer."_s;
    if (algum([&](const AlvoDeSelecaoSite& a) { return !responde(a.papel); }))
        return u"Você precisa de permissão para responder em todas as caixas."_s;
    if (acao == AcaoEmMassaSite::excluir) {
        if (algum([](const AlvoDeSelecaoSite& a) { return a.papel != u"dono" && a.papel != u"administrar"; }))
            return u"Só o dono ou administrador da caixa pode excluir."_s;
        if (algum([](const AlvoDeSelecaoSite& a) { return !a.exclusaoLiberada; }))
            return u"Sincronize o histórico antigo antes de excluir."_s;
    }
    // noArquivo also covers concluded site conversations, so these cannot be archived but can be
    // unarchived. Read marks and labels have no rule of their own.
    if (acao == AcaoEmMassaSite::arquivar && algum([](const AlvoDeSelecaoSite& a) { return a.noArquivo; }))
        return u"Há conversas já arquivadas na seleção."_s;
    if (acao == AcaoEmMassaSite::desarquivar &&
        algum([](const AlvoDeSelecaoSite& a) { return !a.noArquivo; }))
        return u"Há conversas fora do arquivo na seleção."_s;
    if (acao == AcaoEmMassaSite::concluir && algum([](const AlvoDeSelecaoSite& a) { return a.concluida; }))
        return u"Há conversas já concluídas na seleção."_s;
    return std::nullopt;
}

} // namespace selecao_site
