// Translation rows of the note vault: the action lines its tools leave under an answer, and
// its settings page.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Obsidian não conectado", u"Obsidian not connected", u"Obsidian no conectado", u"Obsidian は未接続です"},
    {u"Obsidian bloqueado", u"Obsidian blocked", u"Obsidian bloqueado", u"Obsidian はブロックされています"},
    {u"Recusado no Obsidian", u"Refused in Obsidian", u"Rechazado en Obsidian", u"Obsidian で拒否されました"},
    {u"Caminho recusado", u"Path refused", u"Ruta rechazada", u"パスが拒否されました"},
    {u"Leu {caminho}", u"Read {caminho}", u"Leyó {caminho}", u"{caminho} を読みました"},
    {u"Já existe: {caminho}", u"Already exists: {caminho}", u"Ya existe: {caminho}", u"既に存在します: {caminho}"},
    {u"Criou {caminho}", u"Created {caminho}", u"Creó {caminho}", u"{caminho} を作成しました"},
    {u"Não existe: {caminho}", u"Does not exist: {caminho}", u"No existe: {caminho}", u"存在しません: {caminho}"},
    {u"Acrescentou em {caminho}", u"Appended to {caminho}", u"Añadió a {caminho}", u"{caminho} に追記しました"},
    {u"Busca vazia", u"Empty search", u"Búsqueda vacía", u"検索語がありません"},
    {u"Buscou \"{consulta}\" no Obsidian", u"Searched Obsidian for \"{consulta}\"",
     u"Buscó \"{consulta}\" en Obsidian", u"Obsidian で「{consulta}」を検索しました"},
    {u"Listou o cofre", u"Listed the vault", u"Listó la bóveda", u"保管庫を一覧しました"},
    {u"Listou {caminho}", u"Listed {caminho}", u"Listó {caminho}", u"{caminho} を一覧しました"},
    {u"Leu a nota de hoje", u"Read today's note", u"Leyó la nota de hoy", u"今日のノートを読みました"},
    {u"Anotou na nota de hoje", u"Wrote in today's note", u"Anotó en la nota de hoy", u"今日のノートに書き込みました"},
    {u"Salvou {caminho}", u"Saved {caminho}", u"Guardó {caminho}", u"{caminho} を保存しました"},
    {u"Não confirmado: {caminho}", u"Not confirmed: {caminho}", u"No confirmado: {caminho}",
     u"確認できません: {caminho}"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
