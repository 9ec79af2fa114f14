#pragma once

// The project memory files of one project, on this computer or on an SSH host over SFTP:
// the managed block of the root's "AGENTS.md", one journal per local day under
// ".lumora/historico" and content-addressed backups under ".lumora/backups". This is the
// only object that reads or writes them. Every path stays inside the project root and never
// runs through a symbolic link; files above 1 MiB are refused; a file is written only while
// it still holds what the caller saw (compared by hash), its earlier content is backed up
// first and the write is read back. Writes of one project and account run one after another.
//
// The operations take the zone they run in: writes need the authorised write scope of the
// project root that the owning session opens around them.

#include "core/projetos/projeto.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ClienteSsh;

// A journal (its whole text) or one summary block of it, by the journal's relative path.
struct DocumentoMemoriaProjeto {
    QString caminho;
    QString texto;
    bool operator==(const DocumentoMemoriaProjeto&) const = default;
};

struct EstadoMemoriaProjeto {
    // "AGENTS.md"; none when the file does not exist.
    std::optional<QString> texto;
    // The newest journals first, at most 7.
    QList<DocumentoMemoriaProjeto> diarios;
    // Every summary block of those journals, newest first.
    QList<DocumentoMemoriaProjeto> resumos;
    std::optional<QDateTime> atualizadaEm;
};

// A new content of "AGENTS.md", valid while the file still hashes to `hashAnterior`.
struct PropostaMemoriaProjeto {
    QString texto;
    // The project's catalogue identity and the account it was made for.
    QString projeto;
    QString conta;
    QString hashAnterior;
    // Unified diff from the earlier content to `texto`; empty when they are equal.
    QString diff;

    // The unified diff of "AGENTS.md" from `antes` (none: the file did not exist) to `novo`.
    // Carriage returns stay in the diff lines; a last line without a break is followed by
    // "\ No newline at end of file".
    static QString diffParaTeste(const std::optional<QString>& antes, const QString& novo);
};

namespace memoria_projeto {

inline constexpr qint64 kLimiteDeBytes = 1'048'576;
inline constexpr char16_t kInicio[] = u"<!-- lumora:memoria:inicio -->";
inline constexpr char16_t kFim[] = u"<!-- lumora:memoria:fim -->";
inline constexpr char16_t kCorte[] = u"\n[trecho limitado]\n";
inline constexpr char16_t kArquivo[] = u"AGENTS.md";
inline constexpr char16_t kPastaDiarios[] = u".lumora/historico";

// Local time as the stamps write it: milliseconds always.
QString isoLocal(const QDateTime& quando);

} // namespace memoria_projeto

class MemoriaProjeto {
public:
    // `conta`: the local account (trimmed, lower-cased); `sftp`: the SSH project's client,
    // none for a project on this computer; `aindaValida`: whether the owning session still
    // holds in that zone (once false, every operation fails for good). Each operation checks
    // the project against the registry `anfitriao` answers at that moment.
    MemoriaProjeto(ProjetosDoProcesso& anfitriao, QString conta, Projeto projeto,
                   std::shared_ptr<ClienteSsh> sftp, std::function<bool(const Zona&)> aindaValida);

    QCoro::Task<EstadoMemoriaProjeto> carregar(Zona zona);
    // A proposal appending `entrada` to the managed block; writes nothing.
    QCoro::Task<PropostaMemoriaProjeto> proporAtualizacao(Zona zona, QString entrada);
    QCoro::Task<> aplicar(Zona zona, PropostaMemoriaProjeto proposta);
    // A turn record ("sessao") in today's journal, at most once per session and day.
    QCoro::Task<> registrarSessao(Zona zona, QStringList arquivos, QStringList feitos, QString sessao,
                                  QString objetivo, QStringList pendencias, QStringList verificacoes);
    // A portable summary ("resumo") in today's journal after its strict checks.
    QCoro::Task<> salvarResumoPortavel(Zona zona, QString sessao, QString texto);
    // The memory context of a turn, framed as project instructions; empty when there is nothing.
    QCoro::Task<QString> contexto(Zona zona, bool incluirInstrucoes);

    static QString hashDoTexto(const std::optional<QString>& texto);

    const Projeto& projeto() const { return _projeto; }
    const QString& conta() const { return _conta; }
    std::shared_ptr<ClienteSsh> sftp() const { return _sftp; }

    // Rules the tests reach.
    static QString factualParaTeste(const QString& texto);
    static QString cortar(const QString& texto, int limite, bool finalDoTexto = false);
    static QString entradaParaTeste(const QString& objetivo,
                                    const QList<std::pair<QString, QStringList>>& campos);
    static QString caminhoDoBackupParaTeste(const QString& relativo, const QString& anterior);
    // The proposal's new text from the current one (none: no file); throws on bad markers.
    static QString textoPropostoParaTeste(const std::optional<QString>& atual, const QString& entrada,
                                          const QDateTime& agora);
    // The context from a loaded state (no reading).
    static QString contextoDeParaTeste(const EstadoMemoriaProjeto& estado, bool incluirInstrucoes);

private:
    void _validar(bool escrita, const Zona& zona);
    template <typename T> QCoro::Task<T> _serial(std::function<QCoro::Task<T>()> passo);
    QString _alvo(const QString& relativo) const;
    // Whether the target exists (after the walk without following links).
    QCoro::Task<bool> _guardar(Zona zona, QString relativo);
    QCoro::Task<std::optional<QString>> _ler(Zona zona, QString relativo);
    QCoro::Task<> _gravar(Zona zona, QString relativo, QString texto, std::optional<QString> esperado);
    QCoro::Task<> _backup(Zona zona, QString relativo, std::optional<QString> anterior);
    QCoro::Task<QStringList> _diariosRecentes(Zona zona);
    QCoro::Task<> _registrar(Zona zona, QString sessao, QString entrada, QString tipo);

    QString _conta;
    ProjetosDoProcesso& _anfitriao;
    Projeto _projeto;
    std::shared_ptr<ClienteSsh> _sftp;
    std::function<bool(const Zona&)> _aindaValida;
    bool _invalidada = false;

    static QString _modelo(const QString& data);
};
