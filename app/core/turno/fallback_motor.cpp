/*
 * Plans and explains the move from a failed engine to another one. Planning gathers candidate
 * models from the failing profile first and then from other profiles, filtering repeats and models
 * that force ZU. Diagnosis combines fixed marks in the message, the HTTP status and the
 * operational classifier; the order of those tests decides the result. The handover note and the
 * stored error text are built from the values passed in, and nothing is kept between calls.
 */
#include "core/turno/fallback_motor.h"

#include "core/base/depuracao.h"
#include "core/diagnostico/falha_operacional.h"
#include "core/texto/contexto_interno.h"

#include <QRegularExpression>
#include <QSet>

namespace fallback_motor {

namespace {

// The pointer goes into the profile's own modelInfo, so it must not outlive the profile. An entry
// that is not an object counts as no entry.
const Json* infoDoModelo(const ProviderProfile& perfil, const QString& modelo) {
    const Json* info = json::campo(perfil.modelInfo, json::utf8(modelo).c_str());
    return info && info->is_object() ? info : nullptr;
}

// The comparison is case-sensitive and the fragments are lower case, so callers pass a lowered
// message.
bool contemAlgum(const QString& texto, std::initializer_list<const char16_t*> trechos) {
    for (const char16_t* t : trechos)
        if (texto.contains(QStringView(t))) return true;
    return false;
}

FalhaOperacional classificar(const LlmException& falha) {
    falha_operacional::OpcoesDaFalha opcoes;
    // Tells the classifier that another engine can take over; both callers in this namespace rely
    // on the same option, so their verdicts agree on the type.
    opcoes.podeTrocarMotor = true;
    return falha_operacional::classificarFalhaOperacional(std::make_exception_ptr(falha), opcoes);
}

TipoDeFalhaDoMotor doOperacional(TipoFalhaOperacional tipo, const std::optional<int>& status) {
    using Op = TipoFalhaOperacional;
    using T = TipoDeFalhaDoMotor;
    switch (tipo) {
    case Op::rede:
    case Op::ssh:
        return T::conexao;
    case Op::credencial:
        return T::credencial;
    case Op::conta:
        return T::saldo;
    case Op::permissao:
    case Op::disco:
        return T::permissao;
    case Op::transporte:
        // Both cases arrive as a transport failure, and only the status tells them apart: 429 is a
        // temporary limit. A missing status compares unequal to 429 and becomes a timeout.
        return status == 429 ? T::limiteTemporario : T::timeout;
    case Op::modelo:
        return T::indisponivel;
    case Op::ferramenta:
        return T::ferramentaInvalida;
    case Op::cancelamento:
        return T::cancelamento;
    case Op::requisicaoInvalida:
        return T::requisicaoInvalida;
    // These kinds are listed instead of caught by a default, so a compiler can warn when the enum
    // gains a value that has no mapping here.
    case Op::processo:
    case Op::suspensao:
    case Op::atualizacao:
    case Op::desconhecida:
        break;
    }
    return T::desconhecida;
}

} // namespace

QStringList destinosDeclaradosParaTeste(const ProviderProfile& perfil, const QString& modelo) {
    QStringList destinos;
    const Json* info = infoDoModelo(perfil, modelo);
    if (!info) return destinos;
    const Json* valor = json::campo(*info, "routes_to");
    // Only a missing "routes_to" leads to "fallback_models"; an empty "routes_to" list is present
    // and yields no destinations.
    if (!valor) valor = json::campo(*info, "fallback_models");
    if (!valor) return destinos;
    if (valor->is_array()) {
        for (const Json& item : *valor)
            if (const QString t = json::formaDeTexto(item).trimmed(); !t.isEmpty()) destinos << t;
        return destinos;
    }
    static const QRegularExpression separadores(QStringLiteral("[,;|]"));
    // Empty pieces are dropped: "a, b;;c" gives a, b and c. Items of a list, handled above, are
    // not split this way.
    for (const QString& pedaco : json::formaDeTexto(*valor).split(separadores))
        if (const QString t = pedaco.trimmed(); !t.isEmpty()) destinos << t;
    return destinos;
}

bool modeloForcaZu(const ProviderProfile& perfil, const QString& modelo) {
    const Json* info = infoDoModelo(perfil, modelo);
    if (!info) return false;
    const Json* forca = json::campo(*info, "forca_zu");
    // Only a real boolean true decides here. A false or a text falls through to "modo", which can
    // still force ZU.
    if (forca && forca->is_boolean() && forca->get<bool>()) return true;
    const Json* modo = json::campo(*info, "modo");
    return (modo ? json::formaDeTexto(*modo) : QString()) == u"zu";
}

// Candidates are tried in order of preference and the list stops growing at kMaximoDeRotas. With
// model m failing, a and b declared, and m, b, c and d shown, the routes are a, b, c and d if all
// are usable; m and the second b are skipped, and no other profile gets a place.
QList<RotaDeMotor> planejarFallbackDeMotor(const QString& modeloQueFalhou,
                                           const ProviderProfile& perfilQueFalhou,
                                           const QList<ProviderProfile>& perfis,
                                           const RotaUtilizavel& utilizavel) {
    QList<RotaDeMotor> rotas;
    // The null character keeps the two parts apart: without it, profile "ab" with model "c" and
    // profile "a" with model "bc" would share a key.
    auto chave = [](const ProviderProfile& p, const QString& m) -> QString { return p.id + QChar(0) + m; };
    // Starting with the failing pair is what keeps it out of the plan, even when the profile lists
    // it among its models.
    QSet<QString> vistas{chave(perfilQueFalhou, modeloQueFalhou.trimmed())};
    auto incluir = [&](const ProviderProfile& perfil, const QString& candidato) {
        const QString modelo = candidato.trimmed();
        if (modelo.isEmpty() || rotas.size() >= kMaximoDeRotas) return;
        const QString k = chave(perfil, modelo);
        if (vistas.contains(k)) return;
        vistas.insert(k); // recorded even when a later test rejects the pair
        if (modeloForcaZu(perfil, modelo)) return;
        // An empty function means no filter; calling it would throw std::bad_function_call.
        if (utilizavel && !utilizavel(perfil, modelo)) return;
        rotas.append(RotaDeMotor{perfil, modelo, {}});
    };

    for (const QString& m : destinosDeclaradosParaTeste(perfilQueFalhou, modeloQueFalhou))
        incluir(perfilQueFalhou, m);
    for (const QString& m : perfilQueFalhou.modelosParaMostrar())
        incluir(perfilQueFalhou, m);
    incluir(perfilQueFalhou, perfilQueFalhou.model);
    for (const ProviderProfile& outro : perfis) {
        // The failing profile may also be in `perfis`; its models were already offered above.
        if (outro.id == perfilQueFalhou.id || !outro.fallbackCoding) continue;
        incluir(outro, outro.model);
        for (const QString& m : outro.modelosParaMostrar())
            incluir(outro, m);
    }
    return rotas;
}

// The first match wins, from the most specific evidence to the most general. An incomplete
// checkpoint comes first and is not recoverable, whatever the status, because the files need
// checking before work goes on.
DiagnosticoDoMotor diagnosticarFalhaDoMotor(const LlmException& falha) {
    using T = TipoDeFalhaDoMotor;
    if (falha.mensagem.contains(u"checkpoint_incompleto"))
        return {T::permissao, false, QStringLiteral("confira os arquivos e o checkpoint antes de continuar")};
    if (falha.status == 402) return {T::saldo, false, QStringLiteral("saldo indisponível")};
    const FalhaOperacional op = classificar(falha);
    // Comes before the word tests so that a refused request whose text mentions "tool_call" is not
    // reported as a recoverable tool error.
    if (op.tipo == TipoFalhaOperacional::requisicaoInvalida)
        return {T::requisicaoInvalida, op.recuperavel, op.rotulo};
    const QString t = falha.mensagem.toLower();
    if (contemAlgum(t, {u"resposta_vazia", u"resposta vazia", u"sem escrever nada"}))
        return {T::respostaVazia, true, QStringLiteral("o motor terminou sem resposta")};
    if (contemAlgum(t, {u"fallback_ferramentas_esgotadas", u"voltas demais", u"ciclo de ferramentas"}))
        return {T::cicloEsgotado, true, QStringLiteral("o motor não concluiu o ciclo de ferramentas")};
    // The word "json" alone is too broad, so it needs "ferrament" beside it: "JSON inválido da
    // ferramenta" matches, "JSON inválido" does not.
    if (contemAlgum(t, {u"tool_call", u"chamada de ferramenta"}) ||
        (t.contains(u"json") && t.contains(u"ferrament")))
        return {T::ferramentaInvalida, true, QStringLiteral("o motor devolveu uma ferramenta inválida")};
    return {doOperacional(op.tipo, falha.status), op.recuperavel, op.rotulo};
}

// The two refusals come first, so neither a 402 nor a credit phrase can override them. Otherwise a
// 429 carrying "insufficient_quota" allows the switch, while a 429 that only speaks of too many
// requests does not: a passing limit is not exhausted credit.
bool permiteTrocaAutomaticaPorCredito(const LlmException& falha) {
    if (falha.mensagem.contains(u"checkpoint_incompleto")) return false;
    if (classificar(falha).tipo == TipoFalhaOperacional::requisicaoInvalida) return false;
    if (falha.status == 402) return true;
    return contemAlgum(falha.mensagem.toLower(),
                       {u"insufficient_quota", u"quota_exceeded", u"quota exhausted", u"usage limit reached",
                        u"credit balance is too low", u"credits exhausted", u"out of credits",
                        u"insufficient credits", u"billing hard limit", u"payment required",
                        u"créditos esgotados", u"credito esgotado", u"crédito esgotado", u"sem créditos",
                        u"sem creditos", u"saldo insuficiente", u"cota esgotada", u"limite de uso atingido"});
}

QString notaDeTransferenciaDoMotor(const QStringList& criterios, const QString& motivo,
                                   const QString& objetivoOriginal,
                                   const QList<RespostaFerramenta>& preservados) {
    QStringList linhas{QStringLiteral("[TRANSFERÊNCIA INTERNA DE MOTOR — não é uma nova solicitação]"),
                       u"Motivo: " + motivo + u".", u"Objetivo original: " + objetivoOriginal.trimmed()};
    if (!criterios.isEmpty()) {
        linhas << QStringLiteral("Critérios de conclusão:");
        for (const QString& c : criterios)
            linhas << u"- " + c;
    }
    linhas << QStringLiteral("Resultados de ferramentas já preservados:");
    if (preservados.isEmpty()) linhas << QStringLiteral("- nenhuma ferramenta terminou antes da troca");
    // Keeps the newest results: with 15 of them the loop starts at index 3 and writes 12. With 12
    // or fewer it starts at 0.
    const qsizetype de = std::max<qsizetype>(0, preservados.size() - kResultadosNaTransferencia);
    for (qsizetype i = de; i < preservados.size(); ++i) {
        const RespostaFerramenta& r = preservados[i];
        linhas << u"- " + (r.ok ? QStringLiteral("SUCESSO") : QStringLiteral("FALHA")) + u" " + r.nome +
                      u": " + contexto_interno::resumirSaidaInterna(r.saida);
    }
    linhas << QStringLiteral(
        "Continue do ponto em que parou. Não repita efeitos já executados. Revise falhas, "
        "conclua o que falta, teste e entregue uma conclusão clara.");
    return contexto_interno::blocoDeContextoInterno(linhas.join(u'\n'),
                                                    QStringLiteral("transferencia_de_motor"));
}

QString erroDoMotorParaGravar(std::exception_ptr falha) {
    try {
        // Rethrowing is the way to reach the typed exception, and std::rethrow_exception must not
        // be given a null pointer. Exceptions of other types end in the empty handler and take the
        // general path below.
        if (falha) std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        // A companion-fence refusal keeps its status in the text, where the classifier finds it.
        if (e.status && e.mensagem.toLower().startsWith(u"cerca_sinapse: "))
            return u"http=" + QString::number(*e.status) + u": " + e.mensagem;
    } catch (...) {
    }
    const QString texto = depuracao::textoDoErro(falha);
    if (falha_operacional::classificarFalhaOperacional(falha).tipo !=
        TipoFalhaOperacional::requisicaoInvalida)
        return texto;
    // Avoids doubling the prefix when the message already carries it.
    if (texto.startsWith(u"requisicao_recusada: ")) return texto;
    return u"requisicao_recusada: " + texto;
}

} // namespace fallback_motor
