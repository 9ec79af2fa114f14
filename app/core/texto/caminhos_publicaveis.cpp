#include "core/texto/caminhos_publicaveis.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace caminhos_publicaveis {

bool segmentoSensivel(const QString& segmento) {
    const QString s = segmento.toLower();
    if (s.isEmpty()) return false;
    static const QSet<QString> pastas = {
        u".aws"_s,    u".azure"_s, u".git"_s,    u".gnupg"_s,    u".kube"_s,          u".ssh"_s,
        u".claude"_s, u".codex"_s, u".gemini"_s, u"auth.json"_s, u"key.properties"_s, u"local.properties"_s};
    if (pastas.contains(s)) return true;
    // These names also with any extension ("id_rsa.pub", "credentials.json", ".npmrc.bak").
    static const QSet<QString> nomes = {u".git-credentials"_s, u".netrc"_s,      u".npmrc"_s,  u".pypirc"_s,
                                        u"credentials"_s,      u"credenciais"_s, u"id_dsa"_s,  u"id_ecdsa"_s,
                                        u"id_ed25519"_s,       u"id_rsa"_s,      u"secrets"_s, u"segredos"_s};
    const qsizetype ponto = s.indexOf(u'.', 1);
    if (nomes.contains(s) || nomes.contains(ponto < 0 ? s : s.left(ponto))) return true;
    if (s.startsWith(u"id_rsa"_s) || s.startsWith(u"id_ed25519"_s)) return true;
    // ".env", ".env.local", ".envrc" and the like hold a project's secrets.
    if (s.startsWith(u".env"_s)) return true;
    if (s.contains(u"secret"_s) || s.contains(u"credential"_s)) return true;
    static const QStringList extensoes = {u".jks"_s, u".kdbx"_s,     u".key"_s, u".p12"_s,   u".pem"_s,
                                          u".pfx"_s, u".keystore"_s, u".db"_s,  u".sqlite"_s};
    const qsizetype ultimo = s.lastIndexOf(u'.');
    return ultimo > 0 && extensoes.contains(s.mid(ultimo));
}

bool publicavel(const QString& caminho) {
    static const QRegularExpression unidade(u"^[a-z]:"_s);
    const QString c = QString(caminho).replace(u'\\', u'/').toLower();
    if (c.isEmpty() || c.startsWith(u'/') || unidade.match(c).hasMatch()) return false;
    // Dependency and build trees are noise, not secrets: left out of mentions only. What is
    // private is decided by the one rule the review and the checkpoints use too.
    static const QSet<QString> ruido = {u"node_modules"_s, u"build"_s};
    for (const QString& s : c.split(u'/')) {
        if (s.isEmpty() || s == u".."_s || ruido.contains(s)) return false;
        if (segmentoSensivel(s)) return false;
    }
    return true;
}

} // namespace caminhos_publicaveis
