/*
 * Turns a failure into a kind, a recovery action, a stable code, a sentence and a delay, in two
 * steps. descrever() reduces an exception or a stored text to a flat DescricaoDaFalha, and
 * classificar() runs that through an ordered list of rules where the first match wins, so moving a
 * rule changes results for texts that fit more than one. The options matter too: a checkpoint and
 * already begun effects can turn a retry into a resume. The name tables convert kinds and actions
 * to text and back.
 */
#include "core/diagnostico/falha_operacional.h"

#include "core/base/depuracao.h"
#include "core/base/json.h"
#include "core/diagnostico/checkpoint_incompleto.h"
#include "core/portas/recusa_da_conta.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"

#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace falha_operacional {

namespace {

using Tipo = TipoFalhaOperacional;
using Acao = AcaoRecuperacaoOperacional;

// Position is the enumerator's value: nomeDoTipo() indexes with it and tipoPeloNome() casts the
// index back, so this list has to keep the enum's order and length. nomesDasAcoes below follows
// the same rule.
constexpr std::array<const char16_t*, 15> nomesDosTipos = {
    u"rede",      u"ssh",         u"credencial",         u"conta",  u"permissao",  u"disco",
    u"processo",  u"transporte",  u"requisicaoInvalida", u"modelo", u"ferramenta", u"cancelamento",
    u"suspensao", u"atualizacao", u"desconhecida"};
constexpr std::array<const char16_t*, 8> nomesDasAcoes = {
    u"repetirComEspera", u"aguardarRede",      u"aguardarSsh",       u"trocarMotor",
    u"solicitarAcao",    u"retomarCheckpoint", u"encerrarCancelado", u"encerrarFalha"};

// The transport's own "Sem conexão com <host>: …", in whichever language it was written.
bool semConexao(const QString& minusculo) {
    // Built once, on the first call, in lower case because the caller passes lower-cased text.
    static const QStringList formas = [] {
        QStringList r;
        for (const QString& forma : idioma::formas(QStringLiteral("Sem conexão com")))
            r << forma.toLower();
        return r;
    }();
    for (const QString& forma : formas)
        if (minusculo.contains(forma)) return true;
    return false;
}

bool contemAlgum(const QString& texto, std::initializer_list<const char16_t*> trechos) {
    for (const char16_t* t : trechos)
        if (texto.contains(QStringView(t))) return true;
    return false;
}

bool statusEm(const std::optional<int>& status, std::initializer_list<int> valores) {
    if (!status) return false;
    for (int v : valores)
        if (*status == v) return true;
    return false;
}

bool codigoSoEm(const std::optional<int>& codigo, std::initializer_list<int> posix,
                [[maybe_unused]] std::initializer_list<int> windows) {
    if (!codigo) return false;
    for (int v : posix)
        if (*codigo == v) return true;
#if defined(Q_OS_WIN)
    // Only on Windows do these numbers mean disk full, sharing or lock violation and
    // access denied; here they are other errors (EIO, EPIPE, EDOM, EHOSTDOWN).
    for (int v : windows)
        if (*codigo == v) return true;
#endif
    return false;
}

// "ssh" as a word of its own: not inside a path ("~/.ssh/id_rsa") or another word ("libssh").
const QRegularExpression& palavraSsh() {
    // The pattern is case-sensitive and relies on classificar() lower-casing the text first: "ssh:
    // connect failed" matches, "openssh" does not.
    static const QRegularExpression re(QStringLiteral(R"((?<![\w./~\\-])ssh(?![\w/\\]))"));
    return re;
}

// An update of the application itself, not any text that mentions updating something.
const QRegularExpression& atualizacaoDoApp() {
    static const QRegularExpression re(QStringLiteral(
        R"(atualiza(ção|cao) (do (app|aplicativo|lumora)|durante)|\b(app|aplicativo|lumora) (foi )?atualizad)"));
    return re;
}

const QRegularExpression& statusNoTexto() {
    // The digits in parentheses are the status classificar() lifts from a stored text: "http=403:
    // cerca_sinapse: x" gives 403.
    static const QRegularExpression re(QStringLiteral("^http=([1-5][0-9]{2}): cerca_sinapse: "));
    return re;
}

bool erroDeSocket(int codigo) {
    switch (codigo) {
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ENETUNREACH:
    case ENETDOWN:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENOTCONN:
        return true;
    default:
        return false;
    }
}

} // namespace

QString nomeDoTipo(TipoFalhaOperacional tipo) {
    return QString::fromUtf16(nomesDosTipos[std::size_t(tipo)]);
}

TipoFalhaOperacional tipoPeloNome(const QString& nome) {
    for (std::size_t i = 0; i < nomesDosTipos.size(); ++i)
        if (nome == QStringView(nomesDosTipos[i])) return Tipo(i);
    // An unknown or empty name reads as desconhecida; nomeDoTipo() has no such fallback and needs
    // a value inside the table.
    return Tipo::desconhecida;
}

QString nomeDaAcao(AcaoRecuperacaoOperacional acao) {
    return QString::fromUtf16(nomesDasAcoes[std::size_t(acao)]);
}

AcaoRecuperacaoOperacional acaoPeloNome(const QString& nome) {
    for (std::size_t i = 0; i < nomesDasAcoes.size(); ++i)
        if (nome == QStringView(nomesDasAcoes[i])) return Acao(i);
    return Acao::encerrarFalha;
}

// There is no type to inspect here, so the status, operating-system code and socket fields stay
// unset and classificar() has only the words to go by, plus the account refusal.
DescricaoDaFalha descrever(const QString& textoDaFalha) {
    DescricaoDaFalha d;
    d.texto = textoDaFalha;
    d.ehTexto = true;
    d.recusaDaConta = RecusaDaConta::de(textoDaFalha).has_value();
    return d;
}

DescricaoDaFalha descrever(std::exception_ptr falha) {
    DescricaoDaFalha d;
    d.texto = depuracao::textoDoErro(falha);
    d.recusaDaConta = RecusaDaConta::de(falha).has_value();
    // Rethrowing a null exception_ptr is undefined behaviour, so a null failure ends here with
    // only the text and the account answer.
    if (!falha) return d;
    // Handlers are tried top to bottom: filesystem_error derives from std::system_error, and both
    // from std::exception, so the derived types must stay ahead or their branches would never run.
    try {
        std::rethrow_exception(falha);
    } catch (const LlmException& e) {
        d.llm = true;
        d.texto = e.mensagem;
        d.status = e.status;
        d.tipo = e.tipo;
        if (e.detalhes && e.detalhes->is_object())
            if (const Json* c = json::campo(*e.detalhes, "code")) d.codigo = json::formaDeTexto(*c);
    } catch (const CheckpointRuntimeIncompleto&) {
        d.checkpointIncompleto = true;
    } catch (const std::filesystem::filesystem_error& e) {
        d.arquivo = true;
        if (e.code()) d.codigoSo = e.code().value();
    } catch (const std::system_error& e) {
        // The comparison with errc::timed_out goes through the error condition, so it also fits
        // codes of other categories that map to it. The numbers are read as socket errors only in
        // the generic and system categories, since elsewhere the same number can mean something
        // else.
        if (e.code() == std::errc::timed_out)
            d.tempoEsgotado = true;
        else if (e.code().category() == std::generic_category() ||
                 e.code().category() == std::system_category())
            d.socket = erroDeSocket(e.code().value());
    } catch (const nlohmann::json::parse_error&) {
        d.formato = true;
    } catch (const json::ErroDeFormato&) {
        d.formato = true;
    } catch (const nlohmann::json::type_error&) {
        d.tipoErrado = true;
    } catch (const std::exception&) {
        d.estado = d.texto.startsWith(u"Bad state: ");
        d.formato = d.texto.startsWith(u"FormatException");
    } catch (...) {
    }
    return d;
}

FalhaOperacional classificar(const DescricaoDaFalha& f, OpcoesDaFalha o) {
    const QString t = f.texto.toLower();
    std::optional<int> status = f.status;
    if (f.ehTexto) {
        // A stored failure text may carry its status in front.
        const auto m = statusNoTexto().match(t);
        if (m.hasMatch()) status = m.captured(1).toInt();
    }
    const bool efeitoIniciado = o.estadoEfeito != EstadoEfeitoOperacional::naoIniciado;
    const bool cp = o.temCheckpoint;

    auto fixo = [](Tipo tipo, Acao acao, const char16_t* codigo, const char16_t* rotulo, bool recuperavel,
                   qint64 atrasoMs = 0) {
        return FalhaOperacional{tipo,        acao,    QString::fromUtf16(codigo), QString::fromUtf16(rotulo),
                                recuperavel, atrasoMs};
    };
    // Rules that may resume from a checkpoint once the step's effects began.
    auto retomavel = [&](FalhaOperacional r) {
        // Three conditions together: "connection reset" with a checkpoint and effects begun
        // becomes retomarCheckpoint and keeps its 8000 ms delay; before any effect it stays
        // aguardarRede. Non-recoverable results pass through unchanged.
        if (efeitoIniciado && r.recuperavel && cp) r.acao = Acao::retomarCheckpoint;
        return r;
    };
    // For interruptions that a plain retry doesn't cover: resume when there is a checkpoint,
    // whether or not effects began, else ask the person.
    const Acao retomarOuPedir = cp ? Acao::retomarCheckpoint : Acao::solicitarAcao;

    // Only without a status: "http=403: cerca_sinapse: x" has one by now, skips this rule and,
    // with no earlier match, ends as credencial_rejeitada.
    if (!status && t.startsWith(u"cerca_sinapse: "))
        return fixo(Tipo::permissao, Acao::solicitarAcao, u"cerca_sinapse",
                    u"escolha um modelo do Lumora ou uma chave de API para a Zerudad", false);
    // Matched on the untranslated prefix, so it works in any interface language. It stands ahead
    // of the retry rules and asks the person even with a checkpoint.
    if (t.contains(u"checkpoint_incompleto"))
        return fixo(Tipo::processo, Acao::solicitarAcao, u"checkpoint_incompleto",
                    u"Confira os arquivos e o checkpoint antes de continuar.", false);
    if (f.recusaDaConta)
        return fixo(Tipo::conta, Acao::solicitarAcao, u"recusa_da_conta",
                    u"a conta está sem saldo ou atingiu o limite do plano", false);
    if (statusEm(status, {400, 409, 413, 422}) || (!status && t.startsWith(u"requisicao_recusada: ")))
        return retomavel(fixo(Tipo::requisicaoInvalida, Acao::solicitarAcao, u"requisicao_recusada",
                              u"o servidor recusou o conteúdo desta mensagem", false));
    // The stem covers cancelado and cancelada. Being ahead of the network rule, "connection reset,
    // cancelled" ends the task instead of waiting for the network.
    if (contemAlgum(t, {u"cancelad", u"cancelled"}))
        return retomavel(fixo(Tipo::cancelamento, Acao::encerrarCancelado, u"cancelado_pela_pessoa",
                              u"tarefa interrompida pela pessoa", false));
    if (contemAlgum(t, {u"suspend", u"hibern", u"sleep/wake"}))
        return retomavel(fixo(Tipo::suspensao, retomarOuPedir, u"sistema_suspenso",
                              u"o computador suspendeu durante a tarefa", cp));
    if (t.contains(atualizacaoDoApp()) ||
        contemAlgum(t, {u"update during", u"reinício forçado", u"reinicio forcado", u"process restart",
                        u"app reinici", u"execucao_interrompida", u"execução interrompida"}))
        return retomavel(fixo(Tipo::atualizacao, retomarOuPedir, u"processo_reiniciado",
                              u"o aplicativo reiniciou durante a tarefa", cp));
    if (codigoSoEm(f.codigoSo, {28}, {112}) ||
        contemAlgum(t, {u"no space left", u"disk full", u"disco cheio", u"espaço insuficiente",
                        u"espaco insuficiente"}))
        return retomavel(fixo(Tipo::disco, Acao::solicitarAcao, u"disco_sem_espaco",
                              u"não há espaço suficiente para continuar", false));
    // The POSIX list is empty, so outside Windows only the words count. This is recoverable even
    // without a checkpoint, by waiting 2000 ms and repeating.
    if (codigoSoEm(f.codigoSo, {}, {32, 33}) ||
        contemAlgum(t, {u"being used by another process", u"arquivo está sendo usado",
                        u"arquivo esta sendo usado", u"resource busy", u"database is locked"}))
        return retomavel(fixo(Tipo::disco, cp ? Acao::retomarCheckpoint : Acao::repetirComEspera,
                              u"arquivo_ocupado", u"um arquivo necessário está ocupado", true, 2000));
    // Ahead of permissao_negada: a 403 whose text says "access denied" is a rejected credential,
    // not a file permission.
    if (statusEm(status, {401, 403}) || t.startsWith(u"sessao_expirada: ") ||
        contemAlgum(t, {u"http 401", u"http 403", u"unauthenticated", u"invalid api key", u"credencial"}))
        return retomavel(fixo(Tipo::credencial, Acao::solicitarAcao, u"credencial_rejeitada",
                              u"a credencial ou o acesso foi rejeitado", false));
    if (codigoSoEm(f.codigoSo, {13}, {5}) ||
        contemAlgum(t, {u"permission denied", u"access denied", u"sem permissão", u"sem permissao"}))
        return retomavel(fixo(Tipo::permissao, Acao::solicitarAcao, u"permissao_negada",
                              u"a operação não tem permissão", false));
    // Ahead of the network rule, so "ssh: connection refused" waits for SSH rather than for the
    // network.
    if (t.contains(palavraSsh()) || contemAlgum(t, {u"remote host", u"servidor remoto",
                                                    u"host key verification", u"connection to port 22"}))
        return retomavel(
            fixo(Tipo::ssh, Acao::aguardarSsh, u"ssh_indisponivel", u"a conexão SSH caiu", true, 8000));
    // Ahead of the time-out rule: "connection reset: timed out" counts as network and waits 8000
    // ms, not 2000.
    if (f.socket || semConexao(t) ||
        contemAlgum(t, {u"socketexception", u"connection reset", u"connection refused",
                        u"network is unreachable", u"conexão caiu", u"conexao caiu", u"sem conexão",
                        u"sem conexao"}))
        return retomavel(fixo(Tipo::rede, Acao::aguardarRede, u"rede_indisponivel", u"a conexão de rede caiu",
                              true, 8000));
    // The client's own time-out texts ("… demorou demais …") are time-outs too.
    if (f.tempoEsgotado || statusEm(status, {408, 425, 429, 504}) ||
        contemAlgum(
            t, {u"timeout", u"timed out", u"limite temporário", u"limite temporario", u"demorou demais"})) {
        // 429 gets its own code and 8000 ms; 408, 425, 504 and the time-out texts wait 2000 ms.
        if (status == 429)
            return retomavel(fixo(Tipo::transporte, Acao::repetirComEspera, u"limite_temporario",
                                  u"o provedor atingiu um limite temporário", true, 8000));
        return retomavel(fixo(Tipo::transporte, Acao::repetirComEspera, u"transporte_timeout",
                              u"a operação excedeu o tempo de resposta", true, 2000));
    }
    if (f.inicioDeProcesso ||
        contemAlgum(t, {u"processexception", u"process exited", u"exit code", u"processo encerrou"}))
        return retomavel(
            fixo(Tipo::processo, retomarOuPedir, u"processo_falhou", u"o processo terminou com falha", cp));
    // Without a checkpoint the failure is final here; it doesn't ask the person, unlike the
    // process rule above.
    if (contemAlgum(t, {u"fallback_ferramentas_esgotadas", u"ciclo de ferramentas", u"limite de rodadas",
                        u"limite de duração", u"limite de duracao", u"ferramenta inválida",
                        u"ferramenta invalida", u"tool_call", u"verificacao_pendente"}))
        return retomavel(fixo(Tipo::ferramenta, cp ? Acao::retomarCheckpoint : Acao::encerrarFalha,
                              u"ferramenta_nao_concluiu", u"o ciclo de ferramentas não foi concluído", cp));
    // An error status outranks the empty-answer words: with 500 this rule is skipped and the
    // failure ends as modelo_indisponivel.
    if ((!status || *status < 400) && contemAlgum(t, {u"resposta_vazia", u"resposta vazia"}))
        return retomavel(fixo(Tipo::modelo, Acao::repetirComEspera, u"resposta_vazia",
                              u"o motor terminou sem resposta", true, 2000));
    // What is neither 404, nor 500 or above, nor named as an unavailable model stops here: 410 or
    // no status at all gives falha_nao_classificada, while 503 goes on to the last rule. An
    // unrecognised failure is not retried.
    if (status != 404 && (!status || *status < 500) &&
        !contemAlgum(t, {u"modelo indisponível", u"modelo indisponivel"}))
        return fixo(Tipo::desconhecida, Acao::encerrarFalha, u"falha_nao_classificada",
                    u"a falha exige revisão antes de continuar", false);
    // Switching engines needs leave from the options; otherwise the action is a repeat after 2000
    // ms. With a checkpoint and effects begun, retomavel() replaces either choice.
    return retomavel(fixo(Tipo::modelo, o.podeTrocarMotor ? Acao::trocarMotor : Acao::repetirComEspera,
                          u"modelo_indisponivel", u"o modelo não conseguiu concluir a resposta", true, 2000));
}

FalhaOperacional classificarFalhaOperacional(std::exception_ptr falha, OpcoesDaFalha opcoes) {
    return classificar(descrever(falha), opcoes);
}

FalhaOperacional classificarFalhaOperacional(const QString& textoDaFalha, OpcoesDaFalha opcoes) {
    return classificar(descrever(textoDaFalha), opcoes);
}

} // namespace falha_operacional
