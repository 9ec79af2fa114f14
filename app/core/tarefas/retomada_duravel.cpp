/*
 * Keeps a task's journal of tool calls usable after an interruption. `iniciarNoDiario` opens an
 * entry and `concluirNoDiario` closes it; `prepararInterrupcao` turns entries still open into
 * uncertain ones, `copiarParaRetomada` builds the next attempt's record and `efeitosProtegidos`
 * gives the stored answers of calls that are not to be repeated. A signature of tool name and
 * arguments ties these steps together. `motivoParaFrearRetomada` compares hashes of obstacles and
 * confirmed work to stop attempts that make no headway, and `reconciliarConclusaoRemota` weighs a
 * received conclusion against the local interrupted record.
 */
#include "core/tarefas/retomada_duravel.h"

#include "core/texto/contexto_interno.h"
#include "core/texto/redator.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace retomada_duravel {

namespace {

QString sha256(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The sorted, unrepeated, non-empty texts joined by "|" and hashed; "" when none is left.
QString assinaturaDoConjunto(const QStringList& itens) {
    QStringList unicos;
    for (const QString& i : itens)
        if (!i.isEmpty() && !unicos.contains(i)) unicos << i;
    // The brake reads an empty signature as "nothing pending", which the hash of an empty text
    // would hide.
    if (unicos.isEmpty()) return {};
    // Sorted so that the same items in another order give the same hash, since signatures of
    // different attempts are compared.
    std::sort(unicos.begin(), unicos.end());
    return sha256(unicos.join(u'|'));
}

RespostaFerramenta respostaDe(const RegistroDoDiario& e) {
    RespostaFerramenta r;
    r.id = e.id;
    r.nome = e.ferramenta;
    // An entry without a recorded outcome is handed over as a failure, not as a success.
    r.ok = e.ok.value_or(false);
    r.saida = e.saida;
    r.rotulo = e.rotulo;
    r.detalhe = e.detalhe;
    r.diferenca = e.diferenca;
    r.diff = e.diff;
    return r;
}

} // namespace

// ---- Signatures and the journal

QString assinaturaDuravel(const PedidoFerramenta& pedido) {
    // A plain json keeps its object keys sorted by their bytes: the canonical form.
    const nlohmann::json canonico = nlohmann::json::parse(pedido.argumentos.dump(), nullptr, false);
    // Arguments {"b":1,"a":2} and {"a":2,"b":1} get one signature, as both are written with "a"
    // first. The name in front keeps two tools with equal arguments apart.
    return sha256(pedido.nome + u':' + QString::fromStdString(canonico.dump()));
}

// Has to run before the tool does: an entry still "iniciada" when the application stops is how the
// call is later known to be uncertain. A blank label falls back to the tool's name. What is
// returned is a separate value, so changing it does not change the journal.
RegistroDoDiario iniciarNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, qint64 agora,
                                 const QString& rotulo, bool temEfeito) {
    RegistroDoDiario e;
    e.id = pedido.id;
    e.assinatura = assinaturaDuravel(pedido);
    e.ferramenta = pedido.nome;
    // The journal is stored with the conversation: a label that quotes a command keeps no secret.
    e.rotulo = rotulo.trimmed().isEmpty() ? pedido.nome : RedatorDeSegredos::redigir(rotulo.trimmed());
    e.estado = u"iniciada"_s;
    e.iniciouEm = agora;
    e.temEfeito = temEfeito;
    execucao.acrescentarAoDiario(e, agora);
    return e;
}

void concluirNoDiario(ExecucaoDaTarefa& execucao, const PedidoFerramenta& pedido, const RespostaFerramenta& r,
                      qint64 agora, bool temEfeito) {
    const QString assinatura = assinaturaDuravel(pedido);
    // The open entry is nearly always the last one: the journal is read from its end.
    std::optional<RegistroDoDiario> aberta;
    qsizetype alvo = -1;
    for (qsizetype i = execucao.tamanhoDoDiario() - 1; i >= 0 && alvo < 0; --i) {
        std::optional<RegistroDoDiario> e = execucao.entradaDoDiario(i);
        // Either match is enough, so a call whose id differs is still found by its signature. When
        // several open entries fit, the newest one is closed.
        if (e && e->estado == u"iniciada" && (e->id == pedido.id || e->assinatura == assinatura)) {
            alvo = i;
            aberta = std::move(e);
        }
    }
    // A result whose start was not journalled still gets an entry, opened and closed with the same
    // time.
    if (alvo < 0) {
        aberta = iniciarNoDiario(execucao, pedido, agora, r.rotulo, temEfeito);
        alvo = execucao.tamanhoDoDiario() - 1;
        // The appended entry as it was stored.
        if (std::optional<RegistroDoDiario> guardada = execucao.entradaDoDiario(alvo)) aberta = std::move(guardada);
    }
    RegistroDoDiario& e = *aberta;
    e.estado = r.ok ? u"concluida"_s : u"falhou"_s;
    e.concluiuEm = agora;
    e.ok = r.ok;
    // What a call printed is stored and handed to a resumed turn: redacted, before the cut so
    // no secret is cut short of its shape.
    if (!r.rotulo.isEmpty()) e.rotulo = RedatorDeSegredos::redigir(r.rotulo);
    e.saida = AcaoDaIa::cortar(RedatorDeSegredos::redigir(r.saida));
    e.detalhe = AcaoDaIa::cortar(RedatorDeSegredos::redigir(r.detalhe));
    e.diferenca = RedatorDeSegredos::redigir(r.diferenca);
    e.diff = AcaoDaIa::cortar(RedatorDeSegredos::redigir(r.diff));
    // `e` is a value taken out of the journal; without this the entry would stay open and later be
    // taken for an interrupted call.
    execucao.substituirNoDiario(alvo, e, agora);
}

// Nothing is merged by signature here, so a call that ran twice appears twice, in journal order.
QList<RespostaFerramenta> resultadosDoDiario(const std::optional<ExecucaoDaTarefa>& execucao) {
    QList<RespostaFerramenta> lista;
    if (!execucao) return lista;
    for (const RegistroDoDiario& e : execucao->diario())
        if (e.terminou()) lista << respostaDe(e);
    return lista;
}

// Names the tools whose confirmed result a later effect can make stale. `protegerComRegra` lets go
// of no others, so a tool missing from this list keeps its protection whatever comes after it.
bool dependeDoEstado(const QString& ferramenta) {
    static const QSet<QString> nomes{u"rodar_comando"_s,   u"rodar_em_segundo_plano"_s, u"escrever_arquivo"_s,
                                     u"editar_arquivo"_s,  u"aplicar_patch"_s,          u"remover_arquivo"_s,
                                     u"editar_planilha"_s, u"editar_documento"_s,       u"editar_apresentacao"_s};
    return nomes.contains(ferramenta);
}

namespace {

bool ehComando(const QString& ferramenta) {
    return ferramenta == u"rodar_comando" || ferramenta == u"rodar_em_segundo_plano";
}

// Inserts a confirmed effect; the earlier results that depended on the project as it was
// and `livre` lets go stop protecting.
template <class Livre>
void protegerComRegra(QHash<QString, RespostaFerramenta>& protegidos, const QString& assinatura,
                      const RespostaFerramenta& resultado, Livre livre) {
    // `erase` answers the next position, so the iterator is advanced by hand only when an entry is
    // kept.
    for (auto it = protegidos.begin(); it != protegidos.end();) {
        // The call's own key is spared because the insertion below replaces it. Results that are
        // not ok stay as well, and that is how uncertain calls are stored.
        if (it.key() != assinatura && it->ok && dependeDoEstado(it->nome) && livre(*it))
            it = protegidos.erase(it);
        else
            ++it;
    }
    protegidos.insert(assinatura, resultado);
}

} // namespace

void protegerEfeito(QHash<QString, RespostaFerramenta>& protegidos, const QString& assinatura,
                    const RespostaFerramenta& resultado, const QSet<QString>& idsAnteriores) {
    // The project changed: what a command of this turn saw or a write left may not hold any
    // more. A command confirmed before the interruption is not this turn's to repeat.
    protegerComRegra(protegidos, assinatura, resultado, [&idsAnteriores](const RespostaFerramenta& r) {
        // A command of this turn may run again after a later effect, such as a test after an edit.
        // The ids from before the interruption keep their commands protected even then.
        return !(ehComando(r.nome) && idsAnteriores.contains(r.id));
    });
}

QHash<QString, RespostaFerramenta> efeitosProtegidos(const std::optional<ExecucaoDaTarefa>& execucao) {
    QHash<QString, RespostaFerramenta> efeitos;
    if (!execucao) return efeitos;
    // Later entries of the same call replace earlier ones; failed and still open entries
    // leave the call free to run again. A journalled command (never one proven read-only:
    // those are no effect) stays protected whatever came after it: a push, a publish or a
    // POST is not repeated by a resumed turn, only by the person.
    for (const RegistroDoDiario& e : execucao->diario()) {
        // A call without effect may be repeated freely, and without a signature there is no key to
        // recognise the repetition by.
        if (!e.temEfeito || e.assinatura.isEmpty()) continue;
        // An entry that is neither confirmed nor uncertain changes nothing here, so an earlier
        // confirmed run of the same signature stays protected.
        if (e.confirmado()) {
            // For the journal edit A, command C, edit B the result is C and B: C lets A go, but B
            // cannot let C go.
            protegerComRegra(efeitos, e.assinatura, respostaDe(e),
                             [](const RespostaFerramenta& r) { return !ehComando(r.nome); });
        } else if (e.estadoIncerto()) {
            // Stored as not ok, so later effects on the project do not release it; only a later
            // entry with the same signature replaces it. The plain insertion also releases nothing
            // else, since an uncertain call does not prove that the project changed.
            RespostaFerramenta r;
            r.id = e.id;
            r.nome = e.ferramenta;
            r.ok = false;
            r.saida = QString::fromUtf16(kAcaoNaoRepetida);
            r.rotulo = u"Requer conferência: "_s + e.rotulo;
            r.detalhe = e.detalhe;
            efeitos.insert(e.assinatura, r);
        }
    }
    return efeitos;
}

// ---- The safe point and the note

QString descreverPontoSeguro(const ExecucaoDaTarefa& execucao) {
    // The last entry of each kind wins. An uncertain one outranks a confirmed one even when it is
    // older, because what may have happened has to be checked before the work goes on.
    std::optional<QString> incerta, confirmada;
    for (const RegistroDoDiario& e : execucao.diario()) {
        if (e.estadoIncerto())
            incerta = e.rotulo;
        else if (e.terminou() && e.ok.value_or(false))
            confirmada = e.rotulo;
    }
    if (incerta)
        return u"A última ação ("_s + *incerta +
               u") não confirmou o resultado. A retomada vai primeiro conferir o estado atual e não "
               u"repetirá essa mesma chamada."_s;
    if (confirmada) return u"Último ponto confirmado: "_s + *confirmada + u". A retomada continua depois dele."_s;
    return u"Nenhuma ferramenta confirmou resultado. A retomada reavalia a tarefa desde o estado atual do projeto."_s;
}

QString notaDeRetomadaDuravel(const ExecucaoDaTarefa& execucao) {
    QStringList linhas;
    for (const RegistroDoDiario& e : execucao.diario()) {
        // Entries that are neither confirmed nor uncertain show their own state in capitals:
        // "falhou" becomes "FALHOU".
        const QString situacao = e.confirmado()      ? u"CONFIRMADO"_s
                                 : e.estadoIncerto() ? u"INCERTO — VERIFICAR, NÃO REPETIR"_s
                                                     : e.estado.toUpper();
        QString linha = u"- "_s + situacao + u": "_s + e.rotulo;
        const QString saida = contexto_interno::resumirSaidaInterna(e.saida);
        if (!saida.isEmpty()) linha += u" — "_s + saida;
        linhas << linha;
    }
    if (linhas.isEmpty()) linhas << u"- nenhum resultado de ferramenta foi persistido"_s;
    const QString texto =
        u"[RETOMADA DURÁVEL INTERNA]\nObjetivo original: "_s + execucao.pedido() + u"\nPonto seguro: "_s +
        descreverPontoSeguro(execucao) + u"\nDiário persistido:\n"_s + linhas.join(u'\n') +
        u"\nContinue a partir do estado REAL do projeto. Não repita efeitos confirmados. Para qualquer efeito "
        u"incerto, primeiro leia ou teste o estado atual. Reuse verificações válidas e não recrie arquivos de "
        u"teste temporários já executados. Não altere um arquivo apenas para produzir atividade. Se a mesma "
        u"pendência continuar sem um caminho novo, encerre com um diagnóstico objetivo em vez de repetir o "
        u"ciclo. Ao terminar, verifique o resultado e entregue uma conclusão objetiva."_s;
    return contexto_interno::blocoDeContextoInterno(texto, u"retomada_duravel"_s);
}

// ---- Interruption, the resume copy and the brake

bool foiInterrompida(const QString& erro) {
    // A prefix test, so an error that carries more text after the code counts too.
    return erro.startsWith(u"execucao_interrompida");
}

void prepararInterrupcao(Message& mensagem, qint64 agora) {
    // Once the message is blocked this test stops a second call, so the entries and the safe point
    // are not written over with a later time.
    if (mensagem.role != u"assistant" || mensagem.status != QLatin1String(models::statusStreaming)) return;
    mensagem.status = QString::fromLatin1(models::statusBloqueada);
    mensagem.error = QString::fromUtf16(kErroInterrompida);
    mensagem.updatedAt = agora;
    // A message without an execution record is still blocked; there is just no journal to settle.
    if (!mensagem.execucao) return;
    ExecucaoDaTarefa& registro = *mensagem.execucao;
    // A call that was running when the application stopped may or may not have had its
    // effect: it is neither repeated nor taken as done.
    QList<RegistroDoDiario> diario = registro.diario();
    for (RegistroDoDiario& e : diario)
        if (e.estado == u"iniciada") {
            e.estado = u"incerta"_s;
            e.concluiuEm = agora;
        }
    // Stored before the safe point is described: `descreverPontoSeguro` reads the record, and with
    // the old states it would name the last confirmed action and pass over the one that was cut
    // off.
    registro.definirDiario(diario);
    const QString ponto = descreverPontoSeguro(registro);
    registro.definir("etapa", "interrompida");
    registro.definir("retomada_disponivel", true);
    registro.definir("ponto_seguro", json::js(ponto));
    // Replaces the earlier pendencies. `copiarParaRetomada` hashes this list for the next attempt,
    // so the wording of the safe point takes part in the brake.
    registro.definirPendencias({ponto});
    registro.definir("atualizada_em", agora);
}

// Builds the record of a new attempt and leaves the old one untouched. The journal goes along
// whole, so the effects of earlier attempts stay protected; the pendencies start empty, and the
// old ones survive only as a hash. Criteria, evidence, checkpoint and engine changes are copied
// when the old record has them.
ExecucaoDaTarefa copiarParaRetomada(const ExecucaoDaTarefa& velho, qint64 agora, const QString& mensagemId) {
    const Json& o = velho.toJson();
    Json j = Json::object();
    j["etapa"] = "recuperando";
    j["pedido"] = json::js(velho.pedido());
    if (const Json* v = json::campo(o, "criterios")) j["criterios"] = *v;
    if (const Json* v = json::campo(o, "evidencias")) j["evidencias"] = *v;
    j["pendencias"] = Json::array();
    j["exige_acao"] = velho.exigeAcao();
    // Not carried over: the change may have been made before the interruption, and the resume note
    // asks not to alter a file merely to show activity.
    j["exige_alteracao"] = false;
    j["exige_verificacao"] = velho.exigeVerificacao();
    if (const Json* v = json::campo(o, "checkpoint")) j["checkpoint"] = *v;
    if (const Json* v = json::campo(o, "trocas_de_motor")) j["trocas_de_motor"] = *v;
    if (const Json* v = json::campo(o, "diario")) j["diario"] = *v;
    if (!velho.pontoSeguro().isEmpty()) j["ponto_seguro"] = json::js(velho.pontoSeguro());
    j["origem_retomada_id"] = json::js(mensagemId);
    j["tentativas_retomada"] = velho.tentativasRetomada() + 1;
    // Both hashes are taken from the old record as it stands now. `motivoParaFrearRetomada` later
    // compares them with the new record's own to see whether the attempt moved anything.
    j["assinatura_bloqueio_anterior"] = json::js(assinaturaDoBloqueio(velho.pendencias()));
    j["assinatura_progresso_anterior"] = json::js(assinaturaDoProgresso(velho));
    j["atualizada_em"] = agora;
    return *ExecucaoDaTarefa::fromJson(json::texto(j));
}

// Works on the set of confirmed signatures: confirming the same call again leaves the hash as it
// was, and a call not confirmed before changes it.
QString assinaturaDoProgresso(const ExecucaoDaTarefa& execucao) {
    QStringList assinaturas;
    for (const RegistroDoDiario& e : execucao.diario())
        if (e.confirmado()) assinaturas << e.assinatura;
    return assinaturaDoConjunto(assinaturas);
}

// Reduces a pendency to its family, so that different wordings of one obstacle compare equal
// between attempts. The first match wins and the order counts: "conferir o resultado persistido"
// has to be tried before the broad "persist", or it would land in another family.
QString familiaDaPendencia(const QString& pendencia) {
    static const QRegularExpression espacos(u"\\s+"_s);
    static const QRegularExpression falhaEm(u"falha em ([a-z0-9_]+)"_s);
    static const QRegularExpression uuid(u"[a-f0-9]{8}(?:-[a-f0-9]{4}){3}-[a-f0-9]{12}"_s);
    static const QRegularExpression caminhoWindows(u"[a-z]:\\\\[^\\s|]+"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression caminho(u"/[^\\s|]+"_s);
    static const QRegularExpression numero(u"\\b\\d+\\b"_s);
    // Lower case comes first, because the fragments and most of the patterns are written in small
    // letters.
    QString t = pendencia.toLower();
    t.replace(espacos, u" "_s);
    t = t.trimmed();
    auto contem = [&t](std::initializer_list<const char16_t*> partes) {
        for (const char16_t* p : partes)
            if (t.contains(QString::fromUtf16(p))) return true;
        return false;
    };
    if (contem({u"não foram verificadas", u"nao foram verificadas", u"verificação depois", u"verificacao depois",
                u"conferir o resultado persistido"}))
        return u"verificacao_pendente"_s;
    if (contem({u"nenhuma ação material", u"nenhuma acao material"})) return u"sem_acao_material"_s;
    if (contem({u"não foi recuperada", u"nao foi recuperada"})) {
        // "Falha em rodar_comando não foi recuperada" gives "falha_nao_recuperada:rodar_comando",
        // so failures of different tools stay different obstacles.
        const QRegularExpressionMatch m = falhaEm.match(t);
        return u"falha_nao_recuperada:"_s + (m.hasMatch() ? m.captured(1) : u"ferramenta"_s);
    }
    if (contem({u"persist", u"checkpoint"})) return u"persistencia"_s;
    if (contem({u"interrompid"})) return u"interrupcao"_s;
    // Identifiers go before numbers, which would otherwise replace the all-digit groups of an id
    // and leave it unrecognised. "erro 12 em /tmp/a.txt" ends as "erro <n> em <caminho>".
    t.replace(uuid, u"<id>"_s);
    t.replace(caminhoWindows, u"<caminho>"_s);
    t.replace(caminho, u"<caminho>"_s);
    t.replace(numero, u"<n>"_s);
    return t;
}

// Pendencies of one family count once: "erro 3" and "erro 7" both become "erro <n>" and give the
// signature of a single item.
QString assinaturaDoBloqueio(const QStringList& pendencias) {
    QStringList familias;
    for (const QString& p : pendencias)
        familias << familiaDaPendencia(p);
    return assinaturaDoConjunto(familias);
}

std::optional<MotivoFreioRetomada> motivoParaFrearRetomada(const ExecucaoDaTarefa& execucao) {
    // A record that did not come from a resume has no earlier attempt to be compared with.
    if (!execucao.origemRetomadaId() || execucao.tentativasRetomada() <= 0) return std::nullopt;
    const QString bloqueio = assinaturaDoBloqueio(execucao.pendencias());
    // The same obstacles with no newly confirmed call brake at once, even on the first resume.
    // Either a changed obstacle or new confirmed work lets the attempt pass on to the count.
    if (!bloqueio.isEmpty() && bloqueio == execucao.assinaturaBloqueioAnterior() &&
        assinaturaDoProgresso(execucao) == execucao.assinaturaProgressoAnterior())
        return MotivoFreioRetomada::bloqueioRepetido;
    // `copiarParaRetomada` adds 1 for each copy, so records counting 1 or 2 pass here and one
    // counting 3 is braked even if it made progress.
    if (execucao.tentativasRetomada() >= 3) return MotivoFreioRetomada::tentativasEsgotadas;
    return std::nullopt;
}

// ---- A conclusion from the account server

void reconciliarConclusaoRemota(Message& recebida, Message& local) {
    // Both messages stay as they are unless the local record is interrupted and the received one
    // is a finished assistant answer with text.
    if (!local.execucao || local.execucao->etapa() != u"interrompida") return;
    if (recebida.role != u"assistant" || recebida.status != QLatin1String(models::statusConcluida) ||
        recebida.text().isEmpty())
        return;
    ExecucaoDaTarefa& registro = *local.execucao;
    // Changes are dated by the received message rather than the clock, so the same answer gives
    // the same times again.
    const qint64 em = recebida.updatedAt;

    if (recebida.execucao) {
        const std::optional<ComprovanteDaTarefa> prova = recebida.execucao->comprovante();
        // The proof has to belong to a resume of this very message, carry a handoff id and be
        // valid. If one of these fails, the conclusion is treated below as one without proof.
        if (recebida.execucao->origemRetomadaId() == local.id && prova && !prova->idHandoff.isEmpty() &&
            prova->valido()) {
            // The work counts as concluded elsewhere: the local record stops offering a resume,
            // and the received message is left as it came.
            registro.definir("etapa", "transferida");
            registro.definir("retomada_disponivel", false);
            registro.definir("ponto_seguro", "A conclusão foi reconciliada com o servidor.");
            registro.definirPendencias({});
            registro.definir("atualizada_em", em);
            return;
        }
    }

    const QString aviso = QString::fromUtf16(kSemComprovante);
    QStringList pendencias = registro.pendencias();
    // The record stays "interrompida", so the same answer can come through here again; the notice
    // is added just once.
    if (!pendencias.contains(aviso)) pendencias << aviso;
    qint64 confirmadas = 0;
    for (const RegistroDoDiario& e : registro.diario())
        if (e.confirmado() && e.temEfeito) ++confirmadas;
    ComprovanteDaTarefa prova;
    prova.estado = u"bloqueada"_s;
    prova.tipo = registro.exigeVerificacao() ? u"alteracao_codigo"_s : u"acao"_s;
    prova.persistenciaConfirmada = false;
    prova.acoesConfirmadas = confirmadas;
    prova.geradoEm = em;
    prova.falhas = {aviso};
    prova.pendencias = {aviso};
    registro.definir("etapa", "interrompida");
    registro.definir("retomada_disponivel", true);
    registro.definirPendencias(pendencias);
    registro.definirComprovante(prova);
    registro.definir("atualizada_em", em);
    // The received text is kept, but its concluded status is not. The local record replaces
    // whatever record the message brought, after all the changes above, so it carries the notice,
    // the journal and the offer to resume.
    recebida.status = QString::fromLatin1(models::statusBloqueada);
    recebida.error = u"handoff_sem_comprovante"_s;
    recebida.execucao = local.execucao;
}

} // namespace retomada_duravel
