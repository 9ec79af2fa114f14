/*
 * Holds a plan of agent fronts that depend on one another, with its messages, and moves it to and
 * from JSON. validar() checks the plan's shape and iniciar() demands a valid plan, so a front runs
 * only after its dependencies are concluded. concluir() then marks the fronts this set free, and
 * sinteseFinal() answers once every front has ended. These steps find fronts by id and share the
 * `frentes` list. Reading a plan from JSON checks its schema but does not validate it.
 */
#include "equipe/equipes_agentes.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

namespace equipes_agentes {

namespace {

// The position in this list is cast to and from the enum, so the order must follow the
// enumerators: "rodando" at index 2 is the enumerator with value 2.
const QStringList nomesEstado = {u"pendente"_qs,  u"pronta"_qs, u"rodando"_qs,  u"pausada"_qs,
                                 u"concluida"_qs, u"falhou"_qs, u"cancelada"_qs};
const QStringList nomesTipo = {u"progresso"_qs, u"pergunta"_qs, u"decisao"_qs, u"artefato"_qs, u"handoff"_qs};

// An unknown or absent name reads as pendente, so such a front counts as not yet started.
EstadoFrenteAgente estadoDe(const QString& nome) {
    const auto i = nomesEstado.indexOf(nome);
    return i < 0 ? EstadoFrenteAgente::pendente : static_cast<EstadoFrenteAgente>(i);
}

TipoMensagemEquipe tipoDe(const QString& nome) {
    const auto i = nomesTipo.indexOf(nome);
    return i < 0 ? TipoMensagemEquipe::progresso : static_cast<TipoMensagemEquipe>(i);
}

QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

qint64 inteiroDe(const Json& mapa, const char* chave) {
    return json::inteiroTruncado(mapa, chave).value_or(0);
}

// The object elements of a list key; anything else in the list is skipped.
QList<const Json*> objetosDe(const Json& mapa, const char* chave) {
    // The pointers lead into `mapa` and are valid only while it lives unchanged.
    QList<const Json*> saida;
    const Json* v = json::campo(mapa, chave);
    if (!v) return saida;
    // Absent or null means no elements, but a value of another type rejects the document.
    if (!v->is_array()) throw json::ErroDeFormato(std::string("\"") + chave + "\" não é uma lista");
    for (const auto& e : *v)
        if (e.is_object()) saida.append(&e);
    return saida;
}

// Sorted so that the same set gives the same JSON whatever order it was built in; the by-value
// parameter leaves the caller's list alone.
Json listaOrdenada(QStringList itens) {
    std::sort(itens.begin(), itens.end());
    Json lista = Json::array();
    for (const auto& i : itens)
        lista.push_back(json::js(i));
    return lista;
}

QString normalizarEscopo(QString escopo) {
    escopo = escopo.trimmed().replace(u'\\', u'/');
    static const QRegularExpression barras(u"/+"_qs);
    escopo.replace(barras, u"/"_qs);
    if (escopo.startsWith(u"./")) escopo.remove(0, 2);
    if (escopo.endsWith(u'/')) escopo.chop(1);
    return escopo;
}

} // namespace

QString nomeDe(EstadoFrenteAgente estado) {
    return nomesEstado.at(static_cast<int>(estado));
}
QString nomeDe(TipoMensagemEquipe tipo) {
    return nomesTipo.at(static_cast<int>(tipo));
}

bool finalizado(EstadoFrenteAgente estado) {
    return estado == EstadoFrenteAgente::concluida || estado == EstadoFrenteAgente::falhou ||
           estado == EstadoFrenteAgente::cancelada;
}

// The ellipsis comes on top of the limit: with 3, "abcde" becomes "abc…". Cutting that again gives
// the same text, so a shortened summary does not change when it is saved and read back through
// here.
QString _limitar(const QString& texto, int limite) {
    const QString limpo = texto.trimmed();
    // Counted in characters, so a cut never splits a surrogate pair.
    const QList<uint> pontos = limpo.toUcs4();
    if (pontos.size() <= limite) return limpo;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(pontos.constData()), limite) + u"…"_qs;
}

// Items are trimmed before they are compared, and the first appearance sets the order: ["b", " b
// ", "", "a"] gives "b", "a".
QStringList _conjunto(const Json* valor) {
    QStringList saida;
    if (!valor || valor->is_null()) return saida;
    if (!valor->is_array()) throw json::ErroDeFormato("conjunto de texto não é uma lista");
    for (const auto& e : *valor) {
        const QString item = json::formaDeTexto(e).trimmed();
        if (!item.isEmpty() && !saida.contains(item)) saida.append(item);
    }
    return saida;
}

// Either scope may lie inside the other, so the containment is asked in both directions. An empty
// scope overlaps nothing.
bool escoposSobrepostosParaTeste(const QString& a, const QString& b) {
    const QString x = normalizarEscopo(a);
    const QString y = normalizarEscopo(b);
    if (x.isEmpty() || y.isEmpty()) return false;
    return x == y || nucleo::Cerca::sob(x, y) || nucleo::Cerca::sob(y, x);
}

} // namespace equipes_agentes

using namespace equipes_agentes;

// ---- FrenteAgente

FrenteAgente::FrenteAgente(QStringList dependencias_, QString id_, qint64 orcamentoTokens_,
                           QStringList ownership_, QString perfilId_, QString titulo_,
                           EstadoFrenteAgente estado_, QString resumo_, QString tarefaId_)
    : id(std::move(id_)), titulo(std::move(titulo_)), perfilId(std::move(perfilId_)),
      orcamentoTokens(orcamentoTokens_), estado(estado_), tarefaId(std::move(tarefaId_)),
      resumo(std::move(resumo_)) {
    // Repeats are dropped by exact text, without the trimming _conjunto() does, so "a" and "a "
    // both stay when given directly.
    for (const auto& d : dependencias_)
        if (!dependencias.contains(d)) dependencias.append(d);
    for (const auto& o : ownership_)
        if (!ownership.contains(o)) ownership.append(o);
}

// Empty optional texts are left out; fromJson() reads an absent key as empty, so they come back
// the same. Dependencies and ownership come back sorted, not in their earlier order.
Json FrenteAgente::toJson() const {
    Json o = Json::object();
    o["id"] = json::js(id);
    o["titulo"] = json::js(titulo);
    if (!perfilId.isEmpty()) o["perfil_id"] = json::js(perfilId);
    o["dependencias"] = listaOrdenada(dependencias);
    o["ownership"] = listaOrdenada(ownership);
    o["orcamento_tokens"] = orcamentoTokens;
    o["estado"] = json::js(nomeDe(estado));
    if (!tarefaId.isEmpty()) o["tarefa_id"] = json::js(tarefaId);
    if (!resumo.isEmpty()) o["resumo"] = json::js(resumo);
    return o;
}

FrenteAgente FrenteAgente::fromJson(const Json& mapa) {
    return FrenteAgente(_conjunto(json::campo(mapa, "dependencias")), textoDe(mapa, "id"),
                        inteiroDe(mapa, "orcamento_tokens"), _conjunto(json::campo(mapa, "ownership")),
                        textoDe(mapa, "perfil_id"), textoDe(mapa, "titulo"),
                        estadoDe(textoDe(mapa, "estado")), textoDe(mapa, "resumo"),
                        textoDe(mapa, "tarefa_id"));
}

// ---- MensagemEquipeAgentes

MensagemEquipeAgentes::MensagemEquipeAgentes(QString de_, QString para_, QString resumo_,
                                             TipoMensagemEquipe tipo_, std::optional<qint64> quandoMs_)
    : de(std::move(de_)), para(std::move(para_)), tipo(tipo_), resumo(_limitar(resumo_, 2000)),
      quandoMs(quandoMs_.value_or(relogio::agoraMs())) {}

Json MensagemEquipeAgentes::toJson() const {
    Json o = Json::object();
    o["de"] = json::js(de);
    o["para"] = json::js(para);
    o["tipo"] = json::js(nomeDe(tipo));
    o["resumo"] = json::js(resumo);
    o["quando"] = quandoMs;
    return o;
}

// An absent "quando" becomes 0, not the current time: the constructor asks the clock only when it
// gets no value, and here it always gets one.
MensagemEquipeAgentes MensagemEquipeAgentes::fromJson(const Json& mapa) {
    return MensagemEquipeAgentes(textoDe(mapa, "de"), textoDe(mapa, "para"), textoDe(mapa, "resumo"),
                                 tipoDe(textoDe(mapa, "tipo")), inteiroDe(mapa, "quando"));
}

// ---- PlanoEquipeAgentes

PlanoEquipeAgentes::PlanoEquipeAgentes(QString conversaId_, QList<FrenteAgente> frentes_, QString id_,
                                       QList<MensagemEquipeAgentes> mensagens_,
                                       std::optional<qint64> criadoEmMs_,
                                       std::optional<qint64> atualizadoEmMs_)
    : id(std::move(id_)), conversaId(std::move(conversaId_)), frentes(std::move(frentes_)),
      mensagens(std::move(mensagens_)), criadoEmMs(criadoEmMs_.value_or(relogio::agoraMs())),
      atualizadoEmMs(atualizadoEmMs_.value_or(relogio::agoraMs())) {}

Json PlanoEquipeAgentes::toJson() const {
    Json o = Json::object();
    o["schema"] = schemaEquipe;
    o["id"] = json::js(id);
    o["conversa_id"] = json::js(conversaId);
    Json fs = Json::array();
    for (const auto& f : frentes)
        fs.push_back(f.toJson());
    o["frentes"] = fs;
    Json ms = Json::array();
    for (const auto& m : mensagens)
        ms.push_back(m.toJson());
    o["mensagens"] = ms;
    o["criado_em"] = criadoEmMs;
    o["atualizado_em"] = atualizadoEmMs;
    return o;
}

PlanoEquipeAgentes PlanoEquipeAgentes::fromJson(const Json& mapa) {
    // The schema is compared before anything else is read, so a document of another format is
    // refused as a whole.
    if (!mapa.is_object() || textoDe(mapa, "schema") != QLatin1String(schemaEquipe))
        throw json::ErroDeFormato("Contrato de equipe incompatível.");
    QList<FrenteAgente> frentes;
    // Elements that are not objects are skipped, so a damaged list can yield a plan with fewer
    // fronts; validar() then reports a count below 2 or a dependency that is gone.
    for (const Json* f : objetosDe(mapa, "frentes"))
        frentes.append(FrenteAgente::fromJson(*f));
    QList<MensagemEquipeAgentes> mensagens;
    for (const Json* m : objetosDe(mapa, "mensagens"))
        mensagens.append(MensagemEquipeAgentes::fromJson(*m));
    return PlanoEquipeAgentes(textoDe(mapa, "conversa_id"), frentes, textoDe(mapa, "id"), mensagens,
                              inteiroDe(mapa, "criado_em"), inteiroDe(mapa, "atualizado_em"));
}

// Collects every problem instead of stopping at the first, so one call tells all that has to be
// corrected.
ResultadoValidacaoEquipe PlanoEquipeAgentes::validar() const {
    QStringList p;
    if (id.trimmed().isEmpty() || conversaId.trimmed().isEmpty())
        p << u"Equipe sem identidade ou conversa."_qs;
    if (frentes.size() < 2 || frentes.size() > 4) p << u"A equipe precisa ter de 2 a 4 frentes."_qs;

    // One lower-case letter or digit, then up to 79 characters from the wider set, 80 in all.
    static const QRegularExpression formaDoId(u"^[a-z0-9][a-z0-9._-]{0,79}$"_qs);
    QSet<QString> vistos;
    for (const auto& f : frentes) {
        if (!formaDoId.match(f.id).hasMatch()) p << u"ID de frente inválido: "_qs + f.id + u'.';
        // The other methods find a front by its id and take the first match, so a second one with
        // the same id could never be started or concluded.
        if (vistos.contains(f.id)) p << u"Frente duplicada: "_qs + f.id + u'.';
        vistos.insert(f.id);
        if (f.titulo.trimmed().isEmpty()) p << u"Frente sem título: "_qs + f.id + u'.';
        if (f.orcamentoTokens < 0) p << u"Orçamento inválido: "_qs + f.id + u'.';
        if (f.ownership.isEmpty()) p << u"Ownership ausente: "_qs + f.id + u'.';
    }
    for (const auto& f : frentes) {
        for (const auto& d : f.dependencias) {
            if (!porId(d)) p << u"Dependência ausente: "_qs + f.id + u" -> "_qs + d + u'.';
            // A front that names itself is reported here and again by the cycle check below, so it
            // yields two problems.
            if (d == f.id) p << u"Frente depende dela mesma: "_qs + f.id + u'.';
        }
    }
    if (_temCiclo()) p << u"O plano possui dependência circular."_qs;

    // Each pair of fronts is looked at once, with k after j.
    for (qsizetype j = 0; j < frentes.size(); ++j) {
        for (qsizetype k = j + 1; k < frentes.size(); ++k) {
            const auto& a = frentes[j];
            const auto& b = frentes[k];
            QStringList pares;
            for (const auto& x : a.ownership)
                for (const auto& y : b.ownership)
                    if (escoposSobrepostosParaTeste(x, y)) {
                        // Shows the scopes as they were written, only trimmed, so that the person
                        // recognises them.
                        const QString par = x.trimmed() + u" ↔ "_qs + y.trimmed();
                        if (!pares.contains(par)) pares << par;
                    }
            // Shared ownership is allowed when one front waits for the other, directly or through
            // others, because they then cannot run side by side. If a and b both own "src/app",
            // the plan is refused, unless b depends on a, or on a front that depends on a.
            if (!pares.isEmpty() && !_alcanca(a.id, b.id) && !_alcanca(b.id, a.id))
                p << u"Ownership paralelo em conflito: "_qs + a.id + u" e "_qs + b.id + u" ("_qs +
                         pares.join(u", "_qs) + u")."_qs;
        }
    }
    return {p};
}

// Points into `frentes`, so it must not be kept across a change to that list.
const FrenteAgente* PlanoEquipeAgentes::porId(const QString& frenteId) const {
    for (const auto& f : frentes)
        if (f.id == frenteId) return &f;
    return nullptr;
}

FrenteAgente* PlanoEquipeAgentes::_porId(const QString& frenteId) {
    for (auto& f : frentes)
        if (f.id == frenteId) return &f;
    return nullptr;
}

// Answers copies; to change a front, look it up again by id with _porId().
QList<FrenteAgente> PlanoEquipeAgentes::prontas() const {
    QList<FrenteAgente> saida;
    for (const auto& f : frentes) {
        if (f.estado != EstadoFrenteAgente::pendente && f.estado != EstadoFrenteAgente::pronta) continue;
        // A front without dependencies is free at once, since all_of is true for an empty list. A
        // dependency that failed or was cancelled never frees the front, nor does one missing from
        // the plan.
        const bool livre = std::all_of(f.dependencias.begin(), f.dependencias.end(), [&](const QString& d) {
            const FrenteAgente* dep = porId(d);
            return dep && dep->estado == EstadoFrenteAgente::concluida;
        });
        if (livre) saida.append(f);
    }
    return saida;
}

// Follows dependencies, so true means `inicio` has to wait for `alvo`.
bool PlanoEquipeAgentes::_alcanca(const QString& inicio, const QString& alvo) const {
    QStringList pilha{inicio};
    QSet<QString> visitados;
    while (!pilha.isEmpty()) {
        const QString atual = pilha.takeLast();
        // Ends the walk on circular plans too, which validar() also sends here after it has
        // reported the cycle.
        if (visitados.contains(atual)) continue;
        visitados.insert(atual);
        // The start does not count as its own target, so a front never reaches itself here; cycles
        // are _temCiclo()'s matter.
        if (atual == alvo && atual != inicio) return true;
        if (const FrenteAgente* f = porId(atual)) pilha.append(f->dependencias);
    }
    return false;
}

// Walks in depth with two sets: `caminho` holds the ids on the current path, `visitados` all ids
// entered so far. With a -> b -> c -> a, the second arrival at a finds it in `caminho`, which is a
// cycle. When b and c both depend on d, the second arrival at d finds it only in `visitados`,
// which is not.
bool PlanoEquipeAgentes::_temCiclo() const {
    QSet<QString> caminho;
    QSet<QString> visitados;
    std::function<bool(const QString&)> visitar = [&](const QString& atual) {
        // Must be asked before `visitados`, which also holds the ids of the current path and would
        // hide the cycle.
        if (caminho.contains(atual)) return true;
        if (visitados.contains(atual)) return false;
        caminho.insert(atual);
        visitados.insert(atual);
        if (const FrenteAgente* f = porId(atual))
            for (const auto& d : f->dependencias)
                if (porId(d) && visitar(d)) return true;
        // Taken off the path on the way back, or another branch that reaches this front would look
        // like a cycle.
        caminho.remove(atual);
        return false;
    };
    return std::any_of(frentes.begin(), frentes.end(), [&](const FrenteAgente& f) { return visitar(f.id); });
}

// Called last by the methods that change the plan, so a call that throws leaves the time as it
// was.
void PlanoEquipeAgentes::tocar() {
    atualizadoEmMs = relogio::agoraMs();
}

// Validates the whole plan on each start, so a fault in any front blocks them all. Every check
// comes before the first change, so a refused start leaves the plan untouched.
void PlanoEquipeAgentes::iniciar(const QString& frenteId, const QString& tarefaId) {
    const auto validacao = validar();
    if (!validacao.valido()) throw ErroDeEstado(validacao.problemas.join(u' '));
    FrenteAgente* frente = _porId(frenteId);
    if (!frente) throw ErroDeEstado(u"Frente não encontrada: "_qs + frenteId + u'.');
    const auto prontasAgora = prontas();
    const bool pronta = std::any_of(prontasAgora.begin(), prontasAgora.end(),
                                    [&](const FrenteAgente& f) { return f.id == frenteId; });
    // Also raised for a front that is already running, paused or ended, because prontas() lists
    // only pendente and pronta.
    if (!pronta) throw ErroDeEstado(u"Dependências ainda não concluídas: "_qs + frenteId + u'.');
    frente->estado = EstadoFrenteAgente::rodando;
    frente->tarefaId = tarefaId;
    tocar();
}

void PlanoEquipeAgentes::concluir(const QString& frenteId, const QString& resumo) {
    FrenteAgente* frente = _porId(frenteId);
    if (!frente) throw ErroDeEstado(u"Frente não encontrada: "_qs + frenteId + u'.');
    if (frente->estado != EstadoFrenteAgente::rodando && frente->estado != EstadoFrenteAgente::pausada)
        throw ErroDeEstado(u"Frente não está em execução: "_qs + frenteId + u'.');
    // Set before prontas() is asked, which counts only concluded dependencies.
    frente->estado = EstadoFrenteAgente::concluida;
    frente->resumo = _limitar(resumo, 4000);
    // If c depends on a and b and a is already concluded, concluding b moves c from pendente to
    // pronta. The loop runs over copies, hence the second lookup by id.
    for (const auto& pronta : prontas())
        if (FrenteAgente* f = _porId(pronta.id); f->estado == EstadoFrenteAgente::pendente)
            f->estado = EstadoFrenteAgente::pronta;
    tocar();
}

void PlanoEquipeAgentes::registrarMensagem(const MensagemEquipeAgentes& mensagem) {
    // The coordinator can be addressed without being a front, but a sender has to be one.
    if (!porId(mensagem.de) || (mensagem.para != u"coordenador" && !porId(mensagem.para)))
        throw ErroDeEstado(u"Mensagem possui remetente ou destino fora da equipe."_qs);
    mensagens.append(mensagem);
    // Drops the oldest messages. More than one can go at once, because a plan read from JSON is
    // not cut to the limit.
    if (mensagens.size() > maxMensagens) mensagens.remove(0, mensagens.size() - maxMensagens);
    tocar();
}

bool PlanoEquipeAgentes::finalizado() const {
    // Without the first test an empty plan would count as finished, since all_of is true for an
    // empty list. Failed and cancelled fronts count as ended.
    return !frentes.isEmpty() && std::all_of(frentes.begin(), frentes.end(), [](const FrenteAgente& f) {
        // The namespace is needed: the member of the same name hides the free function here.
        return equipes_agentes::finalizado(f.estado);
    });
}

QString PlanoEquipeAgentes::sinteseFinal() const {
    if (!finalizado()) return {};
    QStringList linhas;
    for (const auto& f : frentes) {
        const QString resumo = f.resumo.trimmed();
        // A front titled "Tela" that failed without a summary gives "Tela [falhou]: sem resumo".
        linhas << f.titulo + u" ["_qs + nomeDe(f.estado) + u"]: "_qs +
                      (resumo.isEmpty() ? u"sem resumo"_qs : resumo);
    }
    return linhas.join(u'\n');
}
