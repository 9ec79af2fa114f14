// The names of an official client's models: readable names of vendor ids, the aliases the
// clients accept, the account's default and the real model recorded behind an alias.

#include "core/base/json.h"
#include "llm/runtime_oficial.h"
#include "llm/runtime_oficial_conta.h"
#include "llm/runtime_oficial_versao.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace runtime_oficial {

QString _nomeDoPlano(const QString& plano) {
    const QString p = plano.trimmed().toLower();
    static const QHash<QString, QString> nomes{
        {u"pro"_s, u"Pro"_s},         {u"max"_s, u"Max"_s},
        {u"max5"_s, u"Max 5x"_s},     {u"max_5x"_s, u"Max 5x"_s},
        {u"max-5x"_s, u"Max 5x"_s},   {u"max20"_s, u"Max 20x"_s},
        {u"max_20x"_s, u"Max 20x"_s}, {u"max-20x"_s, u"Max 20x"_s},
        {u"team"_s, u"Team"_s},       {u"enterprise"_s, u"Enterprise"_s},
        {u"free"_s, u"Free"_s},       {u"plus"_s, u"Plus"_s}};
    if (p.isEmpty()) return {};
    if (const auto it = nomes.constFind(p); it != nomes.cend()) return *it;
    QString r = plano.trimmed();
    r[0] = r[0].toUpper();
    return r;
}

QStringList modelosDoHelpDoCopilot(const QString& texto) {
    static const QRegularExpression cabecalho(u"^\\s*`model`\\s*:"_s);
    static const QRegularExpression item(u"^\\s*-\\s*\"([A-Za-z0-9._:-]+)\"\\s*$"_s);
    static const QRegularExpression travessao(u"^\\s*-\\s"_s);
    QStringList nomes;
    bool dentro = false;
    for (QString linha : texto.split(u'\n')) {
        while (!linha.isEmpty() && linha.back().isSpace())
            linha.chop(1);
        if (!dentro) {
            dentro = cabecalho.match(linha).hasMatch();
            continue;
        }
        const QRegularExpressionMatch m = item.match(linha);
        if (m.hasMatch()) {
            if (!nomes.contains(m.captured(1))) nomes << m.captured(1);
            continue;
        }
        if (linha.trimmed().isEmpty() && nomes.isEmpty()) continue;
        if (!travessao.match(linha).hasMatch()) return nomes;
    }
    return nomes;
}

QString nomeLegivelDeModeloOficial(const QString& modelo) {
    const QString m = modelo.trimmed().toLower();
    static const QRegularExpression claude(
        u"^claude-(haiku|sonnet|opus|fable|mythos)-(\\d+)(?:-(\\d{1,2}))?(?:-\\d{8})?$"_s);
    static const QRegularExpression gpt(u"^gpt-(\\d+(?:\\.\\d+)?)(?:-([a-z]+))?$"_s);
    auto maiuscula = [](QString s) {
        if (!s.isEmpty()) s[0] = s[0].toUpper();
        return s;
    };
    if (const auto c = claude.match(m); c.hasMatch())
        return maiuscula(c.captured(1)) + u' ' + c.captured(2) +
               (c.captured(3).isEmpty() ? QString() : u'.' + c.captured(3));
    if (const auto g = gpt.match(m); g.hasMatch())
        return u"GPT-"_s + g.captured(1) +
               (g.captured(2).isEmpty() ? QString() : u' ' + maiuscula(g.captured(2)));
    return {};
}

} // namespace runtime_oficial

QStringList RuntimeOficial::apelidosDoRuntime(const QString& runtimeId) {
    if (runtimeId == u"claude") return {u"sonnet"_s, u"opus"_s, u"fable"_s, u"haiku"_s};
    if (runtimeId == u"gemini")
        return {u"auto"_s,
                u"pro"_s,
                u"flash"_s,
                u"flash-lite"_s,
                u"gemini-3.1-pro-preview"_s,
                u"gemini-3.1-pro-preview-customtools"_s,
                u"gemini-3-pro-preview"_s,
                u"gemini-3-flash-preview"_s,
                u"gemini-3.8-flash"_s,
                u"gemini-3.5-flash"_s,
                u"gemini-3-flash"_s,
                u"gemini-3.5-flash-lite"_s,
                u"gemini-3.1-flash-lite"_s,
                u"gemini-2.5-pro"_s};
    return {};
}

QString RuntimeOficial::rotuloDoApelido(const QString& apelido) {
    if (apelido == u"auto") return u"Auto"_s;
    if (apelido == u"flash-lite") return u"Flash Lite"_s;
    if (apelido.isEmpty()) return {};
    QString r = apelido;
    r[0] = r[0].toUpper();
    return r;
}

void RuntimeOficial::adotarPadraoDaConta(ProviderProfile& perfil, const QStringList& lista,
                                         const QString& padrao) {
    if (lista.isEmpty() || padrao.isEmpty()) return;
    Json info = perfil.modelInfo.is_object() ? perfil.modelInfo : Json::object();
    const Json* anterior = json::campo(info, "_padrao_da_conta");
    const QString antes = anterior ? json::formaDeTexto(*anterior) : QString();
    const QString atual = perfil.model.trimmed();
    if (atual.isEmpty() || !lista.contains(atual) || atual == antes ||
        (atual == u"gpt-5.6-terra" && antes.isEmpty()))
        perfil.model = padrao;
    info["_padrao_da_conta"] = json::utf8(padrao);
    perfil.modelInfo = info;
}

bool RuntimeOficial::registrarModeloQueRodou(ProviderProfile& perfil, const QString& pedido,
                                             const QString& rodou) {
    const QString r = pedido.trimmed();
    if (!apelidosDoRuntime(perfil.runtimeId).contains(r)) return false;
    if (!runtime_oficial::modeloRodouComoPedido(r, rodou)) return false;
    const QString nome = runtime_oficial::nomeLegivelDeModeloOficial(rodou);
    if (nome.isEmpty()) return false;
    Json info = perfil.modelInfo.is_object() ? perfil.modelInfo : Json::object();
    const std::string chave = json::utf8(r);
    Json entrada = info.contains(chave) && info[chave].is_object() ? info[chave] : Json::object();
    const Json* rotulo = json::campo(entrada, "rotulo");
    const Json* origem = json::campo(entrada, "rotulo_de");
    if (rotulo && json::formaDeTexto(*rotulo) == nome && origem && json::formaDeTexto(*origem) == u"rodou")
        return false;
    entrada["rotulo"] = json::utf8(nome);
    entrada["rotulo_de"] = "rodou";
    entrada["id_vigente"] = json::utf8(rodou.trimmed());
    info[chave] = entrada;
    perfil.modelInfo = info;
    return true;
}
