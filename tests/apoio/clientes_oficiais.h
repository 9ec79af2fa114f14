#pragma once

// Fake vendor clients for the official-account pages: a `codex` that speaks the app
// server's JSON lines, a `claude` with "auth status", clients that only print a version,
// an `npm` installer and a terminal, all sh scripts in a folder that becomes the whole
// PATH. A file "conectado" in the folder means the client is signed in; "lenta" makes
// every client run take a moment; "travar" holds the installer until "liberar" appears;
// "calar-login" leaves Codex's sign-in start unanswered.

#include "apoio/programas_falsos.h"
#include "plataforma/pastas.h"
#include "runtime_oficial/runtime_oficial_conta.h"
#include "runtime_oficial/runtime_oficial_versao.h"

#include <QDir>

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace apoio {

class ClientesOficiais {
public:
    ClientesOficiais() : _pathAntes(qgetenv("PATH")) {
        for (const char* p : {"sed", "sleep", "rm", "mkdir", "chmod", "cat", "touch", "which"}) {
            const QString real = QStandardPaths::findExecutable(QString::fromLatin1(p));
            if (!real.isEmpty()) programas.ligar(real);
        }
        programas.soEstesNoPath();
        // Only the fake clients answer: before this PATH only the test home's folders are
        // searched (where the fake installer puts a client), never the machine's.
        const QDir casa(pastas::inicio());
        runtime_oficial::pastasAntesDoPathParaTeste() = QStringList{
            casa.filePath(QStringLiteral(".local/bin")), casa.filePath(QStringLiteral(".npm-global/bin"))};
        // The registry a version is read from refuses at once: tests reach no network.
        _registroAntes = RuntimeOficial::enderecoDoRegistroNpm();
        RuntimeOficial::enderecoDoRegistroNpm() = QStringLiteral("http://127.0.0.1:9/");
    }
    ~ClientesOficiais() {
        qputenv("PATH", _pathAntes);
        runtime_oficial::pastasAntesDoPathParaTeste().reset();
        RuntimeOficial::enderecoDoRegistroNpm() = _registroAntes;
    }

    QString pasta() const { return programas.pasta(); }
    QByteArray dir() const { return programas.pasta().toUtf8(); }

    void marcar(const char* nome, bool ligado) {
        const QString caminho = pasta() + u'/' + QString::fromLatin1(nome);
        if (ligado) {
            QFile f(caminho);
            f.open(QIODevice::WriteOnly);
        } else {
            QFile::remove(caminho);
        }
    }

    // The codex client: --version, logout and the app server.
    void codex() {
        programas.criar(QStringLiteral("codex"), cabeca() + R"SH(
case "$1" in
--version) echo "codex-cli 0.41.0" ;;
logout) rm -f "$D/conectado"; echo "Successfully logged out" ;;
app-server)
  while IFS= read -r linha; do
    case "$linha" in *'"id"'*) ;; *) continue ;; esac
    id=$(printf '%s' "$linha" | sed 's/.*"id":\([0-9]*\).*/\1/')
    case "$linha" in
    *'"initialize"'*) printf '{"jsonrpc":"2.0","id":%s,"result":{"userAgent":"codex"}}\n' "$id" ;;
    *'"model/list"'*)
      echo fim >> "$D/execucoes"
      printf '{"id":%s,"result":{"data":[{"id":"gpt-5.6-terra","isDefault":true}]}}\n' "$id"
      exit 0 ;;
    *'"account/read"'*)
      if [ -f "$D/falhar" ]; then r='{"id":ID,"error":{"code":-1,"message":"token expirado"}}'
      elif [ -f "$D/conectado" ]; then r='{"id":ID,"result":{"account":{"type":"chatgpt","email":"ana@exemplo.com","planType":"plus"}}}'
      else r='{"id":ID,"result":{"account":null}}'; fi
      # The last answer of a read: the run counts as ended before the client is let go.
      echo fim >> "$D/execucoes"
      printf '%s\n' "$r" | sed "s/ID/$id/"
      exit 0 ;;
    *'"account/login/start"'*)
      echo login >> "$D/logins"
      echo fim >> "$D/execucoes"
      # "calar-login": the sign-in start is never answered.
      [ -f "$D/calar-login" ] && exec sleep 60
      printf '{"id":%s,"result":{"loginId":"x","authUrl":"%s"}}\n' "$id" "$(cat "$D/endereco" 2>/dev/null || echo https://auth.example.com/oauth)"
      exit 0 ;;
    esac
  done ;;
esac
)SH" + rodape());
    }

    // The claude client: --version and "auth status" as JSON.
    void claude() {
        programas.criar(QStringLiteral("claude"), cabeca() + R"SH(
case "$1 $2" in
"--version ") echo "2.0.14 (Claude Code)" ;;
"auth status")
  if [ -f "$D/conectado" ]; then echo '{"loggedIn": true, "email": "bia@exemplo.com", "subscriptionType": "max"}'
  else echo '{"loggedIn": false}'; fi ;;
"auth logout") rm -f "$D/conectado" ;;
esac
)SH" + rodape());
    }

    // A client that can only print its version.
    void soVersao(const char* nome, const char* versao) {
        programas.criar(QString::fromLatin1(nome),
                        cabeca() + "\n[ \"$1\" = \"--version\" ] && echo \"" + versao + "\"\n" + rodape());
    }

    // A terminal that starts nothing.
    void terminal() { programas.criar(QStringLiteral("x-terminal-emulator"), "exit 0"); }

    // npm: "install -g --prefix <p> <pkg>" installs a codex under <p>/bin, or fails with "falhar".
    void npm() {
        programas.criar(QStringLiteral("npm"), "D='" + dir() + R"SH('
if [ "$1" = "install" ]; then
  echo "npm http fetch GET 200 pacote"
  if [ -f "$D/travar" ]; then while [ ! -f "$D/liberar" ]; do sleep 0.05; done; fi
  if [ -f "$D/falhar-instalacao" ]; then echo "npm ERR! code EACCES"; echo "npm ERR! sem permissão"; exit 1; fi
  mkdir -p "$4/bin"
  printf '#!/bin/sh\necho codex-cli 1.0.0\n' > "$4/bin/codex"
  chmod +x "$4/bin/codex"
  echo "added 1 package in 2s"
fi
)SH");
    }

    int vezes(const char* nome) const { return programas.vezes(QString::fromLatin1(nome)); }
    int logins() const {
        QFile f(pasta() + QStringLiteral("/logins"));
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    ProgramasFalsos programas;

private:
    QByteArray cabeca() const {
        return "D='" + dir() + "'\necho inicio >> \"$D/execucoes\"\n[ -f \"$D/lenta\" ] && sleep 0.2\n";
    }
    static QByteArray rodape() { return "\necho fim >> \"$D/execucoes\"\n"; }

    QByteArray _pathAntes;
    QString _registroAntes;
};

} // namespace apoio
