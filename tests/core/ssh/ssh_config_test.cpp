// The reader of this computer's SSH folder: the config's host blocks and the key files.

#include "core/ssh/ssh_config.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

HostSsh host(const QString& alias, const QString& nome, int porta = 22, const QString& usuario = {},
             std::optional<QString> chave = std::nullopt) {
    return HostSsh{alias, nome, porta, usuario, std::move(chave)};
}

TEST(ConfigSsh, HostBlocksBecomeHosts) {
    const QString casa = u"/home/ana"_s;
    const struct {
        const char* nome;
        const char* texto;
        QList<HostSsh> hosts;
    } casos[] = {
        {"two aliases share the block", "Host web db\n  HostName 10.0.0.5\n",
         {host(u"web"_s, u"10.0.0.5"_s), host(u"db"_s, u"10.0.0.5"_s)}},
        {"a star block adds nothing and gives nobody its user", "Host *\n  User root\nHost web\n",
         {host(u"web"_s, u"web"_s)}},
        {"patterns and negations are no aliases", "Host *.lan !bad web? box\n  Port 2200\n",
         {host(u"box"_s, u"box"_s, 2200)}},
        {"a port that is no number stays 22", "Host a\n  Port dois\n", {host(u"a"_s, u"a"_s)}},
        {"keywords in any case, = with or without blanks", "HOST a\n  hostname=h1\n  PORT = 2222\n  uSeR\tana\n",
         {host(u"a"_s, u"h1"_s, 2222, u"ana"_s)}},
        {"comments anywhere, also inside a value", "# top\nHost a # the first\n  HostName h#not\n",
         {host(u"a"_s, u"h"_s)}},
        {"the first value of a block counts", "Host a\n  HostName h1\n  HostName h2\n  User u1\n  User u2\n",
         {host(u"a"_s, u"h1"_s, 22, u"u1"_s)}},
        {"settings before the first host apply to nothing", "User root\nPort 99\nHost a\n", {host(u"a"_s, u"a"_s)}},
        {"a match block belongs to no alias", "Host a\nMatch user x\n  HostName other\nHost b\n  User bia\n",
         {host(u"a"_s, u"a"_s), host(u"b"_s, u"b"_s, 22, u"bia"_s)}},
        {"the first identity file, expanded", "Host a\n  IdentityFile ~/.ssh/id_a\n  IdentityFile ~/.ssh/id_b\n",
         {host(u"a"_s, u"a"_s, 22, {}, u"/home/ana/.ssh/id_a"_s)}},
        {"a quoted identity file keeps its space", "Host a\n  IdentityFile \"~/my keys/id one\"\n",
         {host(u"a"_s, u"a"_s, 22, {}, u"/home/ana/my keys/id one"_s)}},
        {"empty text", "", {}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ssh_config::lerConfigSsh(QString::fromUtf8(c.texto), casa), c.hosts) << c.nome;
}

TEST(ConfigSsh, PathsOfTheConfigAreExpanded) {
    const QString casa = u"/home/ana"_s;
    const std::pair<QString, QString> casos[] = {
        {u"~/.ssh/id"_s, u"/home/ana/.ssh/id"_s},
        {u"~\\.ssh\\id"_s, u"/home/ana/.ssh/id"_s},
        {u"'~/a b'"_s, u"/home/ana/a b"_s},
        {u"$HOME/k"_s, u"/home/ana/k"_s},
        {u"%userprofile%/k"_s, u"/home/ana/k"_s},
        {u"%HOME%/k"_s, u"/home/ana/k"_s},
        {u"$home/k"_s, u"$home/k"_s},
        {u"/etc/k"_s, u"/etc/k"_s},
        {u"\""_s, u"\""_s},
    };
    for (const auto& [dado, esperado] : casos)
        EXPECT_EQ(ssh_config::expandirTil(dado, casa), esperado) << dado.toStdString();
}

// The folder of a real home: only private keys are listed, through the same reader the
// picker uses.
TEST(ConfigSsh, KeyFilesOfTheFolder) {
    QTemporaryDir casa;
    const QString ssh = casa.filePath(u".ssh"_s);
    ASSERT_TRUE(QDir().mkpath(ssh));
    auto escrever = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(ssh + u'/' + nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray pem = "-----BEGIN OPENSSH PRIVATE KEY-----\nabc\n-----END OPENSSH PRIVATE KEY-----\n";
    escrever(u"id_ed25519"_s, pem);
    escrever(u"id_ed25519.pub"_s, "ssh-ed25519 AAAA");
    escrever(u"known_hosts"_s, "-----BEGIN nope");
    escrever(u"config"_s, "-----BEGIN nope");
    escrever(u"authorized_keys"_s, "");
    escrever(u"trabalho.pem"_s, "not even pem");
    escrever(u"servidor"_s, pem);
    escrever(u"anotacoes.txt"_s, "my notes");
    escrever(u"grande"_s, "-----BEGIN " + QByteArray(20'000, 'x'));
    ASSERT_TRUE(QDir(ssh).mkdir(u"id_pasta"_s));
    ASSERT_TRUE(QFile::link(ssh + u"/servidor"_s, ssh + u"/id_link"_s));

    const qint64 antes = QFileInfo(ssh + u"/servidor"_s).size();
    const QByteArray casaDoProcesso = qgetenv("HOME");
    struct Volta {
        QByteArray casa;
        ~Volta() { qputenv("HOME", casa); }
    } volta{casaDoProcesso};
    qputenv("HOME", casa.path().toUtf8());
    const QStringList chaves = apoio::aguardar(ssh_config::chavesDoSsh());
    EXPECT_EQ(chaves, (QStringList{ssh + u"/id_ed25519"_s, ssh + u"/servidor"_s, ssh + u"/trabalho.pem"_s}));
    EXPECT_EQ(QFileInfo(ssh + u"/servidor"_s).size(), antes);

    // The config of that home, read from its file.
    escrever(u"config"_s, "Host web\n  HostName 192.0.2.7\n  User ana\n  IdentityFile ~/.ssh/id_ed25519\n");
    const QList<HostSsh> hosts = apoio::aguardar(ssh_config::hostsDoSsh());
    EXPECT_EQ(hosts, (QList<HostSsh>{host(u"web"_s, u"192.0.2.7"_s, 22, u"ana"_s, ssh + u"/id_ed25519"_s)}));

    // A home without an SSH folder has nothing.
    QTemporaryDir vazia;
    qputenv("HOME", vazia.path().toUtf8());
    EXPECT_TRUE(apoio::aguardar(ssh_config::chavesDoSsh()).isEmpty());
    EXPECT_TRUE(apoio::aguardar(ssh_config::hostsDoSsh()).isEmpty());
}

} // namespace
