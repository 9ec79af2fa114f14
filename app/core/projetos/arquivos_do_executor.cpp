#include "core/projetos/arquivos_do_executor.h"

#include "core/base/json.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

QString ArquivosDoExecutor::normalizarRelativo(const QString& caminho) {
    const QString c = caminho.trimmed();
    if (c.size() > 1024 || c.contains(QChar(u'\0'))) throw json::ErroDeFormato("invalid_relative_path");
    if (c.isEmpty()) return {};
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (c.startsWith(u'/') || c.startsWith(u'\\') || unidade.match(c).hasMatch())
        throw json::ErroDeFormato("invalid_relative_path");
    const QStringList partes = QString(c).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    if (partes.isEmpty()) throw json::ErroDeFormato("invalid_relative_path");
    for (const QString& p : partes)
        if (p == u"."_s || p == u".."_s || p.size() >= 256) throw json::ErroDeFormato("invalid_relative_path");
    return partes.join(u'/');
}

bool ArquivosDoExecutor::segmentoSensivel(const QString& segmento) {
    const QString s = segmento.toLower();
    if (s.isEmpty()) return false;
    // Folders of credentials and of other assistants' logins, and files that are keys by name.
    static const QSet<QString> segmentos = {
        u".aws"_s,    u".azure"_s,  u".git"_s,     u".gnupg"_s,         u".kube"_s,          u".ssh"_s,
        u".claude"_s, u".codex"_s,  u".gemini"_s,  u"auth.json"_s,      u"key.properties"_s, u"local.properties"_s};
    if (segmentos.contains(s)) return true;
    // These names also with any extension ("id_rsa.pub", "credentials.json").
    static const QSet<QString> nomes = {u".git-credentials"_s, u".netrc"_s,  u".npmrc"_s,      u".pypirc"_s,
                                        u"credentials"_s,      u"credenciais"_s, u"id_dsa"_s,  u"id_ecdsa"_s,
                                        u"id_ed25519"_s,       u"id_rsa"_s,  u"secrets"_s,     u"segredos"_s};
    if (nomes.contains(s)) return true;
    if (!s.startsWith(u'.') && nomes.contains(s.section(u'.', 0, 0))) return true;
    if (s.startsWith(u"id_rsa"_s) || s.startsWith(u"id_ed25519"_s)) return true;
    // ".env", ".env.local", ".envrc" and the like hold a project's secrets.
    if (s.startsWith(u".env"_s)) return true;
    if (s.contains(u"secret"_s) || s.contains(u"credential"_s)) return true;
    static const QStringList extensoes = {u".jks"_s, u".kdbx"_s,     u".key"_s, u".p12"_s,    u".pem"_s,
                                          u".pfx"_s, u".keystore"_s, u".db"_s,  u".sqlite"_s};
    const qsizetype ponto = s.lastIndexOf(u'.');
    if (ponto > 0 && extensoes.contains(s.mid(ponto))) return true;
    return false;
}

bool ArquivosDoExecutor::sensivel(const QString& caminho) {
    const QString normal = normalizarRelativo(caminho);
    if (normal.isEmpty()) return false;
    for (const QString& s : normal.split(u'/'))
        if (segmentoSensivel(s)) return true;
    return false;
}
