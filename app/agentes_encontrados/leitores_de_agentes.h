#pragma once

// The two read-only readers of agent files: one root folder on this computer or on an SSH
// host, paths only relative to it. They refuse a path out of the root (or, here, out of the
// permissions' folder fence), any path through a symbolic link, a file off the allow-list,
// a folder of more than 300 entries, a file over 64 KiB or holding a zero byte, and they
// never write. A refusal is an ErroDeEstado whose message is a short code ("permissao",
// "escopo", "link", "limite_pasta", "arquivo", "limite_arquivo", "conteudo") never shown to
// a person; time-outs, bad UTF-8 and I/O failures pass through as they come. A missing file
// reads as none and a missing folder lists empty.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace canal_sftp {
class CanalAberto;
}
struct AgenteEncontrado;

// One folder entry: its last path segment, and whether it is a folder (else a regular file).
struct EntradaDeAgente {
    QString nome;
    bool pasta = false;
    bool operator==(const EntradaDeAgente&) const = default;
};

// What the readers ask of the AI permissions, answered on the interface thread.
struct PortaoDosLeitores {
    // The file door is set to deny.
    std::function<bool()> arquivosNegados;
    // The work runs inside a companion's folder fence.
    std::function<bool()> naCercaDaSinapse;
    // The absolute local path lies inside the permissions' folder fence.
    std::function<bool(const QString&)> dentroDaCerca;
};

class LeitorDeAgentes {
public:
    virtual ~LeitorDeAgentes() = default;
    // The entries of the folder, in the order the file system or server gives them; the
    // empty path lists the root.
    virtual QCoro::Task<QList<EntradaDeAgente>> listar(QString caminhoRelativo) = 0;
    // The text of the file; none when nothing, a folder or another kind is there.
    virtual QCoro::Task<std::optional<QString>> ler(QString caminhoRelativo) = 0;
};

namespace leitores {

inline constexpr int kMaximoDeEntradas = 300;
inline constexpr qint64 kMaximoDoArquivo = 65'536;
inline constexpr qint64 kPrazoMs = 4'000;

// The allow-list `ler` applies before any access.
bool arquivoDeAgentePermitido(const QString& caminhoRelativo);
// The permission gate: throws "permissao" when the file door is denied or inside a
// companion's fence.
void _permissao(const PortaoDosLeitores& portao);
// The service probe's output turned into references (see the search): "systemd <unit>" and
// "docker <name>" lines whose names look like agent tools.
QList<AgenteEncontrado> servicosEncontrados(const QString& saida, const QString& identidade);
// The text of a file's bytes: strict UTF-8 (a malformed sequence throws), a zero byte or more
// than the ceiling refused ("conteudo").
QString textoDoArquivo(const QByteArray& bytes);

} // namespace leitores

class LeitorLocalDeAgentes : public LeitorDeAgentes {
public:
    LeitorLocalDeAgentes(QString raiz, PortaoDosLeitores portao);
    QCoro::Task<QList<EntradaDeAgente>> listar(QString caminhoRelativo) override;
    QCoro::Task<std::optional<QString>> ler(QString caminhoRelativo) override;
    // The checked absolute path (gate, root, fence, no link on the way).
    QString _caminho(const QString& caminhoRelativo) const;
    const QString& raiz() const { return _raiz; }

private:
    QString _raiz;
    PortaoDosLeitores _portao;
};

class LeitorSshDeAgentes : public LeitorDeAgentes {
public:
    // `canal` is the caller's; the reader never closes it. `raiz` is absolute on the host.
    LeitorSshDeAgentes(std::shared_ptr<canal_sftp::CanalAberto> canal, QString raiz,
                       PortaoDosLeitores portao);
    QCoro::Task<QList<EntradaDeAgente>> listar(QString caminhoRelativo) override;
    QCoro::Task<std::optional<QString>> ler(QString caminhoRelativo) override;
    // The checked absolute path on the host (gate, root, no link on the way from "/").
    QCoro::Task<QString> _caminho(QString caminhoRelativo);

private:
    std::shared_ptr<canal_sftp::CanalAberto> _canal;
    QString _raiz;
    PortaoDosLeitores _portao;
};
