// The texts of the start-up screens.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

// Each row holds one text in four languages, in the fixed order Portuguese, English, Spanish,
// Japanese. All columns are plain u"" literals, so the compiler would accept two swapped columns.
// Long texts are split into adjacent literals that join with nothing between them, so the space
// has to sit inside a piece: "começar " plus "com um banco" gives "começar com um banco", and
// without that space the words would run together. The Japanese pieces join without a space
// because the language does not separate words with one. The "…" is a single character, so a text
// typed with three dots would be a different string.
constexpr Entrada tabela[] = {
    {u"O arquivo das suas conversas está danificado e não há um backup bom para restaurar. Você pode começar "
     u"com um banco vazio: o arquivo danificado fica guardado ao lado dele, nada é apagado.",
     u"The file that holds your conversations is damaged and there is no good backup to restore. You can "
     u"start with an empty database: the damaged file is kept beside it, and nothing is deleted.",
     u"El archivo de tus conversaciones está dañado y no hay una copia de seguridad buena para restaurar. "
     u"Puedes empezar con una base de datos vacía: el archivo dañado se guarda a su lado y no se borra nada.",
     u"会話のファイルが破損しており、復元できる正常なバックアップがありません。空のデータベースで始めることが"
     u"できます。破損したファイルはその横に保管され、何も削除されません。"},
    {u"Começar com um banco vazio", u"Start with an empty database", u"Empezar con una base de datos vacía",
     u"空のデータベースで始める"},
    {u"Preparando um banco vazio…", u"Preparing an empty database…", u"Preparando una base de datos vacía…",
     u"空のデータベースを準備中…"},
};

// Constructing this object hands the table over; no function in the file has to be called for it.
// It must stay below tabela, which it names. The array goes in without a separate row count, so a
// new row needs no other edit. The type is spelled with its namespace because this file sits
// outside idioma_tabelas and its using declaration brings in Entrada alone.
const idioma_tabelas::Registro registro(tabela);

} // namespace
