#pragma once

// The executor channel's view of a conversation's project: listing one folder and reading
// one text file, for a project on this computer or on an SSH host (over the conversation's
// SFTP connection). What a remote panel sees stays inside the project (links resolved and
// checked, the resolved target filtered again), outside the sensitive places of a
// developer's machine (key folders, credentials, ".env" files, key files), inside the
// folders the person allowed, and small and textual. Nothing is ever written.
//
// Refusals are format errors (json::ErroDeFormato) whose text ends in a fixed code:
// "files_permission_denied", "remote_executor_offline", "file_type_not_readable",
// "sensitive_path", "path_not_found", "path_outside_project", "path_not_file",
// "path_not_directory", "path_outside_allowed_folders", "binary_file_not_readable",
// "file_not_utf8", "invalid_relative_path".

#include "core/base/json.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class ClienteSsh;

class ArquivosDoExecutor {
public:
    ArquivosDoExecutor() = delete;

    // A read returns at most this many bytes of content, cut at a UTF-8 character boundary.
    static constexpr qint64 kLimiteDeLeitura = 409'600;
    // A listing returns at most this many items.
    static constexpr int kLimiteDeItens = 200;

    // Each of these asks the permission doors of `anfitriao` (the project registry's host).

    // The "project.read" reply: ok, operation, project, path, name, size, content, truncated.
    static QCoro::Task<Json> ler(AnfitriaoDosProjetos& anfitriao, Zona zona, Projeto projeto, QString caminho,
                                 std::shared_ptr<ClienteSsh> sftp);
    // The "project.list" reply: ok, operation, project, path, items (name, path, directory,
    // size, readable), truncated. Folders first, then names without regard to case.
    static QCoro::Task<Json> listar(AnfitriaoDosProjetos& anfitriao, Zona zona, Projeto projeto,
                                    QString caminho, std::shared_ptr<ClienteSsh> sftp);

    // Whether the panel of `pareamento` may list and read this project now. At "negar" and,
    // at "perguntar", until the person answers: the refusal "files_permission_denied", never a
    // wait (the channel's poll goes on). At "perguntar" the person is asked once per project
    // and pairing: a yes is kept with the door's remembered approvals (forgotten when the
    // door's level changes), a no until the level changes or the program ends.
    static void exigirConsentimentoDoPainel(AnfitriaoDosProjetos& anfitriao, const Zona& zona,
                                            const Projeto& projeto, const QString& pareamento);

    // A clean relative path with "/" separators; "" names the project root. Throws
    // "invalid_relative_path".
    static QString normalizarRelativo(const QString& caminho);
    // Whether a path relative to a project names a sensitive file or folder: any of its segments
    // does (caminhos_publicaveis::segmentoSensivel, the rule composer mentions and reference
    // reads use too), for the executor channel's reads and review, and the checkpoints. The
    // empty path is not sensitive; never throws.
    static bool sensivel(const QString& relativo);
    // Not empty, not sensitive, and a known text file by name or extension.
    static bool textoPermitido(const QString& relativo);
    // The longest start of `bytes` of at most `limite` bytes that does not split a UTF-8
    // character.
    static qsizetype corteUtf8(const QByteArray& bytes, qsizetype limite);
};
