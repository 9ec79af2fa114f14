#include "core/terminal/seguranca_coding.h"

#include <QRegularExpression>

#include <array>

namespace RedatorDeSegredos {

namespace {
const std::array<QRegularExpression, 3>& padroes() {
    static const std::array<QRegularExpression, 3> lista = {
        QRegularExpression(QStringLiteral(
            R"(-----BEGIN [A-Z0-9 ]*PRIVATE KEY-----[\s\S]*?(-----END [A-Z0-9 ]*PRIVATE KEY-----|$))")),
        QRegularExpression(QStringLiteral(R"(\bbearer\s+[A-Za-z0-9._~+/-]+=*)"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(
            R"(\b(sk-[A-Za-z0-9_-]{16,}|sk_(live|test)_[A-Za-z0-9]{16,}|gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}|xox[abprs]-[A-Za-z0-9-]{10,}|AKIA[0-9A-Z]{16}|AIza[0-9A-Za-z_-]{35}))")),
    };
    return lista;
}
} // namespace

// Besides the patterns above, the values of key-like query parameters and the password of
// an address go too (a provider's key travels as "?key=…", an MCP address may hold a token).
QString redigir(const QString& texto) {
    QString r = texto;
    for (const QRegularExpression& re : padroes())
        r.replace(re, QString::fromUtf16(kMarca));
    // Keys in an address's query ("?key=…", "&access_token=…") and a password before its
    // host: the parameter's name and the address stay readable, the value goes.
    static const QRegularExpression consulta(
        QStringLiteral(
            R"(([?&](?:key|api_key|apikey|api-key|access_token|token|auth|secret|password|senha)=)(?!\[SEGREDO)[^&\s#"']+)"),
        QRegularExpression::CaseInsensitiveOption);
    r.replace(consulta, QStringLiteral("\\1") + QString::fromUtf16(kMarca));
    static const QRegularExpression credencial(QStringLiteral(R"(([a-z][a-z0-9+.-]*://[^/\s:@]+:)[^/\s@]+@)"),
                                               QRegularExpression::CaseInsensitiveOption);
    r.replace(credencial, QStringLiteral("\\1") + QString::fromUtf16(kMarca) + u'@');
    // Command lines carry keys too: a secret header, a user's password, an option or a
    // variable named for a secret. The name stays readable, the value goes.
    static const QRegularExpression cabecalho(
        QStringLiteral(
            R"(\b((?:proxy-)?authorization|x-api-key|api-key|x-auth-token|x-access-token|private-token|)"
            R"(x-goog-api-key|cookie)(\s*:\s*(?:(?:basic|digest|token|bearer)\s+)?)(?!\[SEGREDO)[^\s"'\\]+)"),
        QRegularExpression::CaseInsensitiveOption);
    r.replace(cabecalho, QStringLiteral("\\1\\2") + QString::fromUtf16(kMarca));
    static const QRegularExpression usuario(
        QStringLiteral(R"(((?:^|\s)(?:-u|--user)\s+['"]?[^:\s'"]+:)[^\s'"]+)"));
    r.replace(usuario, QStringLiteral("\\1") + QString::fromUtf16(kMarca));
    static const QRegularExpression opcao(
        QStringLiteral(
            R"((--(?:password|passwd|token|api-key|apikey|secret|senha)(?:=|\s+))(?!\[SEGREDO)[^\s"'&;]+)"),
        QRegularExpression::CaseInsensitiveOption);
    r.replace(opcao, QStringLiteral("\\1") + QString::fromUtf16(kMarca));
    static const QRegularExpression variavel(QStringLiteral(
        R"(\b([A-Z0-9_]*(?:TOKEN|SECRET|PASSWORD|PASSWD|API_?KEY|ACCESS_KEY|PRIVATE_KEY)[A-Z0-9_]*=)(?!\[SEGREDO)[^\s"'&;]+)"));
    r.replace(variavel, QStringLiteral("\\1") + QString::fromUtf16(kMarca));
    return r;
}

QList<OutMessage> mensagens(const QList<OutMessage>& historico) {
    QList<OutMessage> limpo = historico;
    for (OutMessage& m : limpo) {
        m.content = redigir(m.content);
        if (m.textoPublico) m.textoPublico = redigir(*m.textoPublico);
        for (RespostaFerramenta& r : m.respostas)
            r.saida = redigir(r.saida);
    }
    return limpo;
}

} // namespace RedatorDeSegredos

namespace seguranca_coding {

std::optional<QString> varreduraDoDiscoInteiro(const QString& comando) {
    static const QRegularExpression busca(QStringLiteral(R"(\b(find|grep|rg|ag|du|ls|fd)\b)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression raiz(
        QStringLiteral(
            R"((?:^|\s)(?:/|/usr|/var|/etc|/opt|/home|/root|/proc|/sys|/mnt|/media|/Users|C:\\?)(?=\s|$))"),
        QRegularExpression::CaseInsensitiveOption);
    const QString t = comando.trimmed();
    if (!busca.match(t).hasMatch() || !raiz.match(t).hasMatch()) return std::nullopt;
    return QStringLiteral(
        "Este comando varre o disco inteiro a partir da raiz. Numa máquina com trabalho rodando "
        "isso leva minutos e prende a conversa. Diga em qual pasta procurar — normalmente a do "
        "projeto — e rode de novo.");
}

} // namespace seguranca_coding
